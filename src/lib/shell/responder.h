#pragma once
// How a command of the page is answered: once, with JSON text, or with an
// error text that the page receives as a JSON string.

#include <functional>
#include <string>

#include "base/result.h"

namespace keldra {

using Responder = std::function<void(Result<std::string>)>;

}  // namespace keldra
