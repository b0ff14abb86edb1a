#pragma once
// Any number of GETs driven from one thread through libcurl's multi
// interface: a slow answer holds only its own transfer, never a thread, so it
// cannot delay the answers of other hosts. Every request is set up exactly as
// http_get_stream sets it up (the same checks, caps and limits).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "base/result.h"
#include "lib/net/http_client.h"

namespace keldra::net {

// What a body handler did with a piece of the body.
enum class Take {
  kTaken,
  kLater,  // not now: the transfer pauses, and the same bytes are offered again after wake()
  kStop,   // the GET ends as cancelled
};

struct LoopHandlers {
  // The final response's head, before any of its body. False stops the GET.
  std::function<bool(const HttpHead&)> on_head;
  // Each piece of the decoded body, in order.
  std::function<Take(std::string_view chunk)> on_chunk;
  // The GET's end, exactly once: the head handed to on_head, or the failure
  // (as http_get_stream words it).
  std::function<void(Result<HttpHead>)> on_end;
};

class HttpLoop {
 public:
  HttpLoop() = default;
  // Ends every GET still running as cancelled (each on_end runs), then stops.
  ~HttpLoop();
  HttpLoop(const HttpLoop&) = delete;
  HttpLoop& operator=(const HttpLoop&) = delete;

  // Starts a GET of `address` (admitted first, as each redirect hop is).
  // The handlers run on the loop's thread and must not block it; a GET that
  // cannot start ends at once, on the caller's thread. `cancel`, when given,
  // must outlive the GET; after setting it, call wake().
  void start(Address address, AdmitFn admit, HttpOptions options, LoopHandlers handlers,
             const std::atomic<bool>* cancel = nullptr);

  // Has the loop look again at cancel flags and offer every paused transfer
  // its piece again, oldest first. Callable from any thread, handlers included.
  void wake();

 private:
  struct Running;
  struct Pending {
    Address address;
    AdmitFn admit;
    HttpOptions options;
    LoopHandlers handlers;
    const std::atomic<bool>* cancel;
  };
  void run();

  std::mutex mutex_;
  void* multi_ = nullptr;  // CURLM*, made with the thread by the first start()
  bool stopping_ = false;
  std::deque<Pending> pending_;
  std::atomic<bool> resume_{false};
  std::thread thread_;
};

}  // namespace keldra::net
