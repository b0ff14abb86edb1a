#include "lib/net/fetch_requests.h"

#include <optional>
#include <utility>

namespace keldra::net {

// One request and, once its head is in, its response. Fields below `mutex`
// are guarded by it; the tables' mutex is never held at the same time.
struct FetchRequests::Transfer {
  explicit Transfer(Address a) : address(std::move(a)) {}
  uint64_t rid = 0;
  Address address;  // as admitted: the handle that is sent
  std::atomic<bool> cancel{false};
  bool sent = false;  // guarded by the tables' mutex

  std::mutex mutex;
  uint64_t response_rid = 0;
  bool finished = false;  // the body is complete, or failed
  bool dropped = false;   // cancel_body
  std::string body;
  std::optional<std::string> failure;               // why the body ended early
  std::function<void(Result<std::string>)> reader;  // a read_body waiting for the end
};

namespace {

HttpOptions with_page_limits(HttpOptions options) {
  if (!options.max_body_bytes) options.max_body_bytes = kPageFetchMaxBytes;
  if (!options.time_limit) options.time_limit = kPageFetchTimeLimit;
  return options;
}

}  // namespace

FetchRequests::FetchRequests(AdmitFn admit, HttpOptions options, size_t threads)
    : admit_(std::move(admit)), options_(with_page_limits(std::move(options))), pool_(threads) {}

FetchRequests::~FetchRequests() {
  std::lock_guard lock(mutex_);
  for (auto& [rid, transfer] : requests_) transfer->cancel = true;
  // pool_, destroyed first, then lets each transfer end and answer.
}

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
    if (it != requests_.end() && !it->second->sent) {
      transfer = it->second;
      transfer->sent = true;
    }
  }
  if (!transfer) {
    done(Error{"There is no request " + std::to_string(rid) + " waiting to be sent."});
    return;
  }
  pool_.post([this, transfer, done = std::move(done)] { run(transfer, done); });
}

void FetchRequests::run(const std::shared_ptr<Transfer>& transfer,
                        const std::function<void(Result<FetchResponse>)>& done) {
  bool answered = false;
  StreamHandlers handlers;
  handlers.on_head = [&](const HttpHead& head) {
    uint64_t response_rid;
    {
      std::lock_guard lock(mutex_);
      response_rid = next_id_++;
      responses_[response_rid] = transfer;
    }
    {
      std::lock_guard lock(transfer->mutex);
      transfer->response_rid = response_rid;
    }
    answered = true;
    done(FetchResponse{head.status, head.status_text, head.headers, head.url, response_rid});
    return !transfer->cancel;
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    std::lock_guard lock(transfer->mutex);
    if (transfer->dropped) return false;
    transfer->body += chunk;
    return true;
  };
  Result<HttpHead> outcome = http_get_stream(transfer->address, admit_, options_, handlers, &transfer->cancel);
  {
    std::lock_guard lock(mutex_);
    requests_.erase(transfer->rid);
  }
  if (!answered) {
    done(Error{outcome.ok() ? "The request ended without a response." : outcome.error()});
    return;
  }

  std::function<void(Result<std::string>)> reader;
  std::optional<Result<std::string>> body;
  {
    std::lock_guard lock(transfer->mutex);
    transfer->finished = true;
    if (!outcome) transfer->failure = outcome.error();
    if (transfer->reader) {
      reader = std::exchange(transfer->reader, nullptr);
      body = transfer->failure ? Result<std::string>(Error{*transfer->failure})
                               : Result<std::string>(std::move(transfer->body));
    }
  }
  if (reader) {
    {
      std::lock_guard lock(mutex_);
      responses_.erase(transfer->response_rid);
    }
    reader(std::move(*body));
  }
}

void FetchRequests::read_body(uint64_t response_rid, std::function<void(Result<std::string>)> done) {
  std::shared_ptr<Transfer> transfer;
  {
    std::lock_guard lock(mutex_);
    auto it = responses_.find(response_rid);
    if (it != responses_.end()) transfer = it->second;
  }
  if (!transfer) {
    done(Error{"There is no response " + std::to_string(response_rid) + "."});
    return;
  }
  std::optional<Result<std::string>> now;
  bool forget = false;
  {
    std::lock_guard lock(transfer->mutex);
    if (transfer->reader) {
      now = Error{"The body of response " + std::to_string(response_rid) + " is already being read."};
    } else if (transfer->finished) {
      forget = true;
      now = transfer->failure ? Result<std::string>(Error{*transfer->failure})
                              : Result<std::string>(std::move(transfer->body));
    } else {
      transfer->reader = std::move(done);  // answered when the transfer ends
      return;
    }
  }
  if (forget) {
    std::lock_guard lock(mutex_);
    responses_.erase(response_rid);
  }
  done(std::move(*now));
}

void FetchRequests::cancel(uint64_t rid) {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(rid);
  if (it == requests_.end()) return;
  it->second->cancel = true;
  if (!it->second->sent) requests_.erase(it);  // nothing runs for it
}

void FetchRequests::cancel_body(uint64_t response_rid) {
  std::shared_ptr<Transfer> transfer;
  {
    std::lock_guard lock(mutex_);
    auto it = responses_.find(response_rid);
    if (it == responses_.end()) return;
    transfer = it->second;
    responses_.erase(it);
  }
  transfer->cancel = true;
  std::function<void(Result<std::string>)> reader;
  {
    std::lock_guard lock(transfer->mutex);
    transfer->dropped = true;
    transfer->body.clear();
    reader = std::exchange(transfer->reader, nullptr);
  }
  if (reader) reader(Error{std::string(kRequestCancelled)});
}

}  // namespace keldra::net
