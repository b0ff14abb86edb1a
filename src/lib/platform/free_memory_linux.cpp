/*
 * Calls glibc's malloc_trim without padding to return free heap pages.
 */
#include "lib/platform/free_memory.h"

#include <malloc.h>

namespace keldra::platform {

void release_free_memory() { malloc_trim(0); }

}  // namespace keldra::platform
