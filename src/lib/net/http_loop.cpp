#include "lib/net/http_loop.h"

#include <curl/curl.h>

#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/net/http_get.h"

namespace keldra::net {

struct HttpLoop::Running {
  std::unique_ptr<detail::HttpGet> get;
  std::function<void(Result<HttpHead>)> on_end;
  const std::atomic<bool>* cancel = nullptr;
  CURL* easy = nullptr;  // the request in the multi handle, if any
  bool paused = false;   // its last piece was left for later
};

HttpLoop::HttpLoop() = default;

HttpLoop::~HttpLoop() {
  CURLM* multi;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    multi = static_cast<CURLM*>(multi_);
  }
  if (!multi) return;
  curl_multi_wakeup(multi);
  thread_.join();
  curl_multi_cleanup(multi);
}

void HttpLoop::start(Address address, AdmitFn admit, HttpOptions options, LoopHandlers handlers,
                     const std::atomic<bool>* cancel) {
  std::optional<std::string> failure;
  {
    std::lock_guard lock(mutex_);
    if (!multi_ && !stopping_) {
      detail::global_init();
      CURLM* multi = curl_multi_init();
      if (multi) {
        // A connection of its own for each transfer: a paused answer never
        // stalls others sharing its HTTP/2 connection.
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_NOTHING);
        try {
          multi_ = multi;
          thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
          multi_ = nullptr;
          curl_multi_cleanup(multi);
        }
      }
    }
    if (stopping_) {
      failure = std::string(kRequestCancelled);
    } else if (!multi_) {
      failure = "Request to " + address.text() + " failed: the transfer thread could not start.";
    } else {
      pending_.push_back(
          Pending{std::move(address), std::move(admit), std::move(options), std::move(handlers), cancel});
      curl_multi_wakeup(static_cast<CURLM*>(multi_));
      return;
    }
  }
  if (handlers.on_end) handlers.on_end(Error{*failure});
}

void HttpLoop::wake() {
  resume_ = true;
  std::lock_guard lock(mutex_);
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpLoop::run() {
  while (true) {
    bool stopping = false;
    for (Pending& pending : take_arrivals(&stopping)) begin(std::move(pending));
    end_cancelled(stopping);
    if (stopping) return;
    if (resume_.exchange(false)) resume_paused();
    perform();
    curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, 1000, nullptr);
  }
}

std::deque<HttpLoop::Pending> HttpLoop::take_arrivals(bool* stopping) {
  std::deque<Pending> arrived;
  std::lock_guard lock(mutex_);
  arrived.swap(pending_);
  *stopping = stopping_;
  return arrived;
}

void HttpLoop::begin(Pending p) {
  const uint64_t order = next_order_++;
  auto r = std::make_unique<Running>();
  Running* raw = r.get();
  r->on_end = std::move(p.handlers.on_end);
  r->cancel = p.cancel;
  r->get = std::make_unique<detail::HttpGet>(
      std::move(p.address), std::move(p.admit), std::move(p.options), std::move(p.handlers.on_head),
      [raw, on_chunk = std::move(p.handlers.on_chunk)](std::string_view chunk) {
        const Take take = on_chunk ? on_chunk(chunk) : Take::kTaken;
        if (take == Take::kLater) raw->paused = true;
        return take;
      },
      p.cancel);
  running_.emplace(order, std::move(r));
  send(order, *raw);
}

// Sends the GET's next request, or ends the GET when there is none.
void HttpLoop::send(uint64_t order, Running& r) {
  Result<CURL*> request = r.get->next();
  if (!request) {
    end(order, Error{request.error()});
    return;
  }
  r.easy = *request;
  curl_easy_setopt(r.easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<uintptr_t>(order)));
  curl_multi_add_handle(static_cast<CURLM*>(multi_), r.easy);
}

void HttpLoop::request_ended(uint64_t order, int rc) {
  Running& r = *running_.at(order);
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), r.easy);
  r.easy = nullptr;
  r.paused = false;
  if (std::optional<Result<HttpHead>> outcome = r.get->finish(static_cast<CURLcode>(rc))) {
    end(order, std::move(*outcome));
  } else {
    send(order, r);  // a redirect, admitted by finish()
  }
}

void HttpLoop::end(uint64_t order, Result<HttpHead> outcome) {
  auto it = running_.find(order);
  std::unique_ptr<Running> r = std::move(it->second);
  running_.erase(it);
  if (r->easy) curl_multi_remove_handle(static_cast<CURLM*>(multi_), r->easy);
  r->easy = nullptr;
  if (r->on_end) r->on_end(std::move(outcome));
}

// Cancelled transfers end here: a paused one gets no progress calls.
void HttpLoop::end_cancelled(bool stopping) {
  std::vector<uint64_t> cancelled;
  for (const auto& [order, r] : running_) {
    if (stopping || (r->cancel && r->cancel->load())) cancelled.push_back(order);
  }
  for (uint64_t order : cancelled) end(order, Error{std::string(kRequestCancelled)});
}

// Resuming hands the kept piece over at once; a handler that refuses it for
// good fails the resume, and that ends the request.
void HttpLoop::resume_paused() {
  std::vector<std::pair<uint64_t, CURLcode>> failed;
  for (auto& [order, r] : running_) {
    if (!r->paused || !r->easy) continue;
    r->paused = false;  // set again if the piece is still left for later
    if (const CURLcode rc = curl_easy_pause(r->easy, CURLPAUSE_CONT); rc != CURLE_OK) failed.emplace_back(order, rc);
  }
  for (const auto& [order, rc] : failed) request_ended(order, rc);
}

// Moves every transfer on, and settles the requests that ended.
void HttpLoop::perform() {
  CURLM* const multi = static_cast<CURLM*>(multi_);
  int still_running = 0;
  curl_multi_perform(multi, &still_running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    void* order_value = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &order_value);
    request_ended(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(order_value)), message->data.result);
  }
}

}  // namespace keldra::net
