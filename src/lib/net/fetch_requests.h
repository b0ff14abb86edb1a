#pragma once
// The page's HTTP fetches, as the five http plugin commands see them: a
// request is admitted and numbered first (fetch), sent (fetch_send), its body
// read (fetch_read_body), and either can be dropped (fetch_cancel,
// fetch_cancel_body). Transfers run on a pool of their own that starts a
// thread for each transfer running at once (up to a ceiling), so slow
// answers never hold up the next fetch; answers
// arrive through callbacks on a worker thread (or at once on the caller's
// thread, for an unknown id), and each callback runs exactly once.
// Thread-safe.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/net/http_client.h"
#include "lib/net/worker_pool.h"

namespace keldra::net {

// What fetch_send answers: the head of the final response and the id its
// body is read under.
struct FetchResponse {
  long status = 0;
  std::string status_text;
  std::vector<HttpHeader> headers;
  std::string url;  // final address
  uint64_t response_rid = 0;
};

// What one page fetch may take at most, unless the options say less.
inline constexpr uint64_t kPageFetchMaxBytes = 32 * kMiB;
inline constexpr std::chrono::milliseconds kPageFetchTimeLimit{300000};

class FetchRequests {
 public:
  // `admit` is the fetch allow-list check; up to `threads` transfers run at
  // once. Options without a body limit or a time limit get the page's.
  FetchRequests(AdmitFn admit, HttpOptions options, size_t threads = 32);
  // Cancels every transfer and waits until each has answered.
  ~FetchRequests();
  FetchRequests(const FetchRequests&) = delete;
  FetchRequests& operator=(const FetchRequests&) = delete;

  // Admits `url` and keeps it as a request not yet sent: its id, or the
  // refusal text (and then nothing is ever sent for it).
  Result<uint64_t> fetch(std::string_view url);

  // Sends request `rid` (once). `done` gets the head as soon as it is in,
  // while the body goes on arriving; or the failure (refusal of a redirect,
  // network, time-out, kRequestCancelled, unknown id).
  void send(uint64_t rid, std::function<void(Result<FetchResponse>)> done);

  // `done` gets the whole body of response `response_rid` once it is in, or
  // the failure that ended it; the response is then forgotten.
  void read_body(uint64_t response_rid, std::function<void(Result<std::string>)> done);

  // Stops request `rid` wherever it is: before sending, during the head or
  // during the body. Unknown or finished ids are ignored.
  void cancel(uint64_t rid);

  // Drops response `response_rid`, stopping its body if still arriving.
  // Unknown ids are ignored.
  void cancel_body(uint64_t response_rid);

 private:
  struct Transfer;
  void run(const std::shared_ptr<Transfer>& transfer, const std::function<void(Result<FetchResponse>)>& done);

  AdmitFn admit_;
  HttpOptions options_;
  std::mutex mutex_;
  uint64_t next_id_ = 1;
  std::map<uint64_t, std::shared_ptr<Transfer>> requests_;   // until the transfer ends
  std::map<uint64_t, std::shared_ptr<Transfer>> responses_;  // until the body is read or dropped
  WorkerPool pool_;  // last: joined first, while the tables still exist
};

}  // namespace keldra::net
