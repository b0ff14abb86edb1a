#pragma once
// Start-up builds the configuration, matches fonts, decodes icons and opens
// the store on threads of their own; what they free stays in the C library's
// per-thread heaps, counted against the program for as long as it runs.

namespace keldra::platform {

// Hands the heap's free pages back to the system. Call once the start-up work
// is done; it costs a few milliseconds on the calling thread.
void release_free_memory();

}  // namespace keldra::platform
