#pragma once
// What a GET hands whoever asked for it, shared by the request (HttpGet) and
// the loop that drives many of them: the final head, then the body in pieces,
// each of which the handler takes now, leaves for later or refuses.

#include <functional>
#include <string_view>

#include "lib/net/http_client.h"

namespace keldra::net {

// What a body handler did with a piece of the body.
enum class Take {
  kTaken,
  kLater,  // not now: the transfer pauses, and the same bytes are offered again after HttpLoop::wake()
  kStop,   // the GET ends as cancelled
};

// The final response's head, before any of its body. False stops the GET.
using HeadHandler = std::function<bool(const HttpHead&)>;
// Each piece of the decoded body, in order.
using ChunkHandler = std::function<Take(std::string_view chunk)>;

}  // namespace keldra::net
