#pragma once
// The page's HTTP fetches, as the five http plugin commands see them: a
// request is admitted and numbered first (fetch), sent (fetch_send), its body
// read (fetch_read_body), and either can be dropped (fetch_cancel,
// fetch_cancel_body). Every transfer runs on one HttpLoop, so a slow answer
// never holds up another fetch. The bodies held at once are bounded together
// (the rule is the constructor's): a piece that finds no room waits (its
// transfer pauses, nothing more is decoded) until bodies are read or dropped,
// or until its time limit ends it with a text that says why. Answers arrive
// through callbacks on the loop's thread (or at once on the caller's thread,
// for an unknown id or a body already in), and each callback runs exactly
// once. Thread-safe.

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
#include "lib/net/http_loop.h"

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
// What every page fetch together may hold in bodies.
inline constexpr uint64_t kPageFetchesHeldBytes = 64 * kMiB;

class FetchRequests {
 public:
  // `admit` is the fetch allow-list check. Options without a body limit or a
  // time limit get the page's. The held bytes are the decoded bytes of every
  // body arriving or not yet read, and they stay within `max_held_bytes`
  // (at least one body's limit L). The oldest body still arriving may take a
  // piece while all that is held fits; any other only while all that is held
  // but the oldest's fits in `max_held_bytes` - L. The oldest holds at most
  // L, so the total stays within the bound; it always has its room once the
  // bodies already in are read, and however slowly it arrives it never takes
  // the others' room. Beyond the bound each transfer keeps at most one
  // decoded piece it could not place (BodyDecoder::kPieceBytes).
  FetchRequests(AdmitFn admit, HttpOptions options, uint64_t max_held_bytes = kPageFetchesHeldBytes);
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

  // The most body bytes held at once so far.
  uint64_t most_held_bytes() const;

 private:
  struct Transfer;
  LoopHandlers handlers(const std::shared_ptr<Transfer>& transfer);
  Take take(Transfer& transfer, std::string_view chunk);
  void ended(Transfer& transfer, Result<HttpHead> outcome);
  std::string take_body(Transfer& transfer);

  const AdmitFn admit_;
  const HttpOptions options_;
  const uint64_t max_held_;
  const uint64_t shared_held_;  // what is held but the oldest's, at most, when another takes
  mutable std::mutex mutex_;    // guards everything below and every Transfer's fields
  uint64_t next_id_ = 1;
  std::map<uint64_t, std::shared_ptr<Transfer>> requests_;   // until the transfer ends
  std::map<uint64_t, std::shared_ptr<Transfer>> responses_;  // until the body is read or dropped
  // The bodies arriving, by the order their heads came in: a later head never
  // becomes the oldest, so the oldest's room is never taken back.
  std::map<uint64_t, Transfer*> arriving_;
  uint64_t next_arrival_ = 0;
  uint64_t held_ = 0;
  uint64_t most_held_ = 0;
  HttpLoop loop_;  // last: stopped first, while the tables still exist
};

}  // namespace keldra::net
