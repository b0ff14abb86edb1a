/*
 * Keeps page fetches in tables from admission until their bodies are handed over or dropped. fetch
 * admits a URL and files a Transfer in requests_. send starts it on loop_ with handlers: on_head
 * files it in responses_ and arriving_ and answers send's callback, on_chunk goes through take,
 * which enforces the shared bound on held bytes, and on_end goes to ended. read_body, cancel and
 * cancel_body answer or park callbacks and wake the loop so paused pieces can retry. One mutex
 * guards the tables and Transfer fields, and each callback is called only after the lock is
 * released.
 */
#include "lib/net/fetch_requests.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace keldra::net {

// One request and, once its head is in, its response. Every field but the
// address and the cancel flag is guarded by the table's mutex.
struct FetchRequests::Transfer {
  explicit Transfer(Address a) : address(std::move(a)) {}
  uint64_t rid = 0;
  Address address;  // as admitted: the handle that is sent
  std::atomic<bool> cancel{false};
  bool sent = false;

  std::function<void(Result<FetchResponse>)> on_response;  // send's callback, until called
  uint64_t response_rid = 0;
  uint64_t arrival = 0;  // its place in arriving_
  bool finished = false;  // the body is complete, or failed
  bool dropped = false;   // cancel_body
  bool waiting = false;   // its last piece is waiting for room
  std::string body;
  uint64_t held = 0;                                // bytes of `body` counted in held_
  std::optional<std::string> failure;               // why the body ended early
  std::function<void(Result<std::string>)> reader;  // a read_body waiting for the end
};

namespace {

// Only unset limits are filled in; any limit the caller set is kept.
HttpOptions with_page_limits(HttpOptions options) {
  if (!options.max_body_bytes) options.max_body_bytes = kPageFetchMaxBytes;
  if (!options.time_limit) options.time_limit = kPageFetchTimeLimit;
  return options;
}

}  // namespace

// shared_held_ is the room left to the other bodies once the oldest has its full limit: a bound of
// 8 MiB with a 4 MiB limit leaves 4 MiB. The min keeps a bound below one limit at 0 instead of
// wrapping. It reads options_, so options_ must stay declared before shared_held_.
FetchRequests::FetchRequests(AdmitFn admit, HttpOptions options, uint64_t max_held_bytes)
    : admit_(std::move(admit)),
      options_(with_page_limits(std::move(options))),
      max_held_(max_held_bytes),
      shared_held_(max_held_bytes - std::min(max_held_bytes, *options_.max_body_bytes)) {}

// Only the flags are set here; the tables must stay intact, because ended still uses them when the
// loop ends each transfer.
FetchRequests::~FetchRequests() {
  std::lock_guard lock(mutex_);
  for (auto& [rid, transfer] : requests_) transfer->cancel = true;
  // loop_, destroyed first, then ends each transfer, and each answers.
}

// Admission runs before the lock is taken, so a refused URL never uses an id. Request and response
// ids come from the same counter and never collide.
Result<uint64_t> FetchRequests::fetch(std::string_view url) {
  Result<Address> address = Address::parse(url);
  if (!address) return Error{address.error()};
  if (Status admitted = admit_(*address); !admitted) return Error{admitted.error()};
  auto transfer = std::make_shared<Transfer>(std::move(*address));
  std::lock_guard lock(mutex_);
  transfer->rid = next_id_++;
  requests_[transfer->rid] = transfer;
  return transfer->rid;
}

void FetchRequests::send(uint64_t rid, std::function<void(Result<FetchResponse>)> done) {
  std::shared_ptr<Transfer> transfer;
  {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(rid);
    // Checking and marking under one lock makes a second send fail, as does a send after cancel
    // has erased the request.
    if (it != requests_.end() && !it->second->sent) {
      transfer = it->second;
      transfer->sent = true;
      transfer->on_response = std::move(done);
    }
  }
  if (!transfer) {
    done(Error{"There is no request " + std::to_string(rid) + " waiting to be sent."});
    return;
  }
  // The handlers hold the shared_ptr, which keeps the Transfer and its cancel flag alive for as
  // long as the loop runs it.
  loop_.start(transfer->address, admit_, options_, handlers(transfer), &transfer->cancel);
}

LoopHandlers FetchRequests::handlers(const std::shared_ptr<Transfer>& transfer) {
  LoopHandlers h;
  h.on_head = [this, transfer](const HttpHead& head) {
    std::function<void(Result<FetchResponse>)> done;
    uint64_t response_rid;
    {
      std::lock_guard lock(mutex_);
      response_rid = next_id_++;
      responses_[response_rid] = transfer;
      transfer->arrival = next_arrival_++;
      // Arrival numbers only grow, so a head that comes later sorts after every body already
      // arriving.
      arriving_.emplace(transfer->arrival, transfer.get());
      transfer->response_rid = response_rid;
      // Clearing on_response tells ended that the head was already answered.
      done = std::exchange(transfer->on_response, nullptr);
    }
    done(FetchResponse{head.status, head.status_text, head.headers, head.url, response_rid});
    // A cancel made before or during done turns this false.
    return !transfer->cancel;
  };
  h.on_chunk = [this, transfer](std::string_view chunk) { return take(*transfer, chunk); };
  h.on_end = [this, transfer](Result<HttpHead> outcome) { ended(*transfer, std::move(outcome)); };
  return h;
}

Take FetchRequests::take(Transfer& transfer, std::string_view chunk) {
  std::lock_guard lock(mutex_);
  if (transfer.dropped) return Take::kStop;
  // The oldest counts all that is held; the others only what is not the
  // oldest's, which stays within one body's limit.
  const Transfer* oldest = arriving_.empty() ? &transfer : arriving_.begin()->second;
  // Example with an 8 MiB bound and a 4 MiB limit: the oldest holds 3 MiB and the others 1 MiB, so
  // held_ is 4 MiB. Another body's 64 KiB piece counts 1 MiB, which fits in 4 MiB. The oldest
  // counts all 4 MiB against the full 8 MiB.
  const uint64_t counted = oldest == &transfer ? held_ : held_ - oldest->held;
  if (counted + chunk.size() > (oldest == &transfer ? max_held_ : shared_held_)) {
    // ended uses this flag to choose the room-wait text.
    transfer.waiting = true;
    return Take::kLater;
  }
  transfer.waiting = false;
  transfer.body += chunk;
  transfer.held += chunk.size();
  held_ += chunk.size();
  most_held_ = std::max(most_held_, held_);
  return Take::kTaken;
}

// The caller must hold mutex_; the body's bytes leave held_ together with the body.
std::string FetchRequests::take_body(Transfer& transfer) {
  held_ -= transfer.held;
  transfer.held = 0;
  return std::exchange(transfer.body, std::string());
}

void FetchRequests::ended(Transfer& transfer, Result<HttpHead> outcome) {
  std::function<void(Result<FetchResponse>)> done;
  std::function<void(Result<std::string>)> reader;
  std::optional<Result<std::string>> body;
  {
    std::lock_guard lock(mutex_);
    requests_.erase(transfer.rid);
    // A nonzero response_rid means the head arrived, since ids start at 1.
    if (transfer.response_rid) arriving_.erase(transfer.arrival);  // the next oldest may now use all the room
    done = std::exchange(transfer.on_response, nullptr);
    // No pending done means the head was answered, so the outcome belongs to the body.
    if (!done) {
      transfer.finished = true;
      if (!outcome) {
        transfer.failure = transfer.waiting && outcome.error() != kRequestCancelled
                               ? "The answer from " + transfer.address.text() +
                                     " waited too long for room: the answers being fetched may hold " +
                                     size_text(max_held_) + " together."
                               : outcome.error();
        // A failed body's partial bytes are dropped at once, which frees their room.
        take_body(transfer);
      }
      if (transfer.reader) {
        reader = std::exchange(transfer.reader, nullptr);
        body = transfer.failure ? Result<std::string>(Error{*transfer.failure})
                                : Result<std::string>(take_body(transfer));
        responses_.erase(transfer.response_rid);
      }
    }
  }
  loop_.wake();
  if (done) done(Error{outcome.ok() ? "The request ended without a response." : outcome.error()});
  if (reader) reader(std::move(*body));
}

// Answers at once for an unknown id, a second reader, or a finished body; otherwise the reader
// waits for ended.
void FetchRequests::read_body(uint64_t response_rid, std::function<void(Result<std::string>)> done) {
  std::optional<Result<std::string>> now;
  {
    std::lock_guard lock(mutex_);
    auto it = responses_.find(response_rid);
    if (it == responses_.end()) {
      now = Error{"There is no response " + std::to_string(response_rid) + "."};
    } else if (Transfer& transfer = *it->second; transfer.reader) {
      now = Error{"The body of response " + std::to_string(response_rid) + " is already being read."};
    } else if (transfer.finished) {
      now = transfer.failure ? Result<std::string>(Error{*transfer.failure})
                             : Result<std::string>(take_body(transfer));
      responses_.erase(it);
    } else {
      transfer.reader = std::move(done);  // answered when the transfer ends
      return;
    }
  }
  loop_.wake();  // a body handed over leaves room
  done(std::move(*now));
}

void FetchRequests::cancel(uint64_t rid) {
  {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(rid);
    if (it == requests_.end()) return;
    it->second->cancel = true;
    // A sent request stays listed until ended runs, which answers any pending callback.
    if (!it->second->sent) requests_.erase(it);  // nothing runs for it
  }
  loop_.wake();
}

void FetchRequests::cancel_body(uint64_t response_rid) {
  std::function<void(Result<std::string>)> reader;
  {
    std::lock_guard lock(mutex_);
    auto it = responses_.find(response_rid);
    if (it == responses_.end()) return;
    Transfer& transfer = *it->second;
    transfer.cancel = true;
    transfer.dropped = true;
    // Setting dropped makes later pieces get kStop, and the bytes held so far are freed at once.
    take_body(transfer);
    reader = std::exchange(transfer.reader, nullptr);
    responses_.erase(it);
  }
  loop_.wake();
  if (reader) reader(Error{std::string(kRequestCancelled)});
}

// This is a peak value and never decreases.
uint64_t FetchRequests::most_held_bytes() const {
  std::lock_guard lock(mutex_);
  return most_held_;
}

}  // namespace keldra::net
