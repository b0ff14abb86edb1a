#pragma once
// Any number of GETs driven from one thread through libcurl's multi
// interface: a slow answer holds only its own transfer, never a thread, so it
// cannot delay the answers of other hosts. Every request is set up exactly as
// http_get_stream sets it up (the same checks, caps and limits).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/result.h"
#include "lib/net/http_client.h"
#include "lib/net/http_handlers.h"

namespace keldra::net {

struct LoopHandlers {
  HeadHandler on_head;
  ChunkHandler on_chunk;
  // The GET's end, exactly once: the head handed to on_head, or the failure
  // (as http_get_stream words it).
  std::function<void(Result<HttpHead>)> on_end;
};

class HttpLoop {
 public:
  HttpLoop();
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
  // The loop's steps, on its thread.
  std::deque<Pending> take_arrivals(bool* stopping);
  void begin(Pending pending);
  void send(uint64_t order, Running& running);
  void request_ended(uint64_t order, int rc);  // rc: the request's CURLcode
  void end(uint64_t order, Result<HttpHead> outcome);
  void end_cancelled(bool stopping);
  void resume_paused();
  void perform();

  std::mutex mutex_;
  void* multi_ = nullptr;  // CURLM*, made with the thread by the first start()
  bool stopping_ = false;
  std::deque<Pending> pending_;
  std::atomic<bool> resume_{false};
  // The loop thread's own: the GETs under way, by age (resumed oldest first).
  std::map<uint64_t, std::unique_ptr<Running>> running_;
  uint64_t next_order_ = 0;
  std::thread thread_;
};

}  // namespace keldra::net
