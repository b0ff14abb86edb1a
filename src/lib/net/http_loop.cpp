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
  CURLM* const multi = static_cast<CURLM*>(multi_);
  std::map<uint64_t, std::unique_ptr<Running>> running;  // by age: resumed oldest first
  uint64_t next_order = 0;

  const auto end = [&](uint64_t order, Result<HttpHead> outcome) {
    auto it = running.find(order);
    std::unique_ptr<Running> r = std::move(it->second);
    running.erase(it);
    if (r->easy) curl_multi_remove_handle(multi, r->easy);
    r->easy = nullptr;
    if (r->on_end) r->on_end(std::move(outcome));
  };
  // Sends the GET's next request, or ends the GET when there is none.
  const auto send = [&](uint64_t order, Running& r) {
    Result<CURL*> request = r.get->next();
    if (!request) {
      end(order, Error{request.error()});
      return;
    }
    r.easy = *request;
    curl_easy_setopt(r.easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<uintptr_t>(order)));
    curl_multi_add_handle(multi, r.easy);
  };
  // The request of GET `order` ended with `rc`.
  const auto request_ended = [&](uint64_t order, CURLcode rc) {
    Running& r = *running.at(order);
    curl_multi_remove_handle(multi, r.easy);
    r.easy = nullptr;
    r.paused = false;
    if (std::optional<Result<HttpHead>> outcome = r.get->finish(rc)) {
      end(order, std::move(*outcome));
    } else {
      send(order, r);  // a redirect, admitted by finish()
    }
  };

  while (true) {
    std::deque<Pending> arrived;
    bool stopping;
    {
      std::lock_guard lock(mutex_);
      arrived.swap(pending_);
      stopping = stopping_;
    }
    for (Pending& p : arrived) {
      const uint64_t order = next_order++;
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
      running.emplace(order, std::move(r));
      send(order, *raw);
    }

    // Cancelled transfers end here: a paused one gets no progress calls.
    std::vector<uint64_t> cancelled;
    for (const auto& [order, r] : running) {
      if (stopping || (r->cancel && r->cancel->load())) cancelled.push_back(order);
    }
    for (uint64_t order : cancelled) end(order, Error{std::string(kRequestCancelled)});
    if (stopping) return;

    if (resume_.exchange(false)) {
      // Resuming hands the kept piece over at once; a handler that refuses it
      // for good fails the resume, and that ends the request.
      std::vector<std::pair<uint64_t, CURLcode>> failed;
      for (auto& [order, r] : running) {
        if (!r->paused || !r->easy) continue;
        r->paused = false;  // set again if the piece is still left for later
        if (const CURLcode rc = curl_easy_pause(r->easy, CURLPAUSE_CONT); rc != CURLE_OK) {
          failed.emplace_back(order, rc);
        }
      }
      for (const auto& [order, rc] : failed) request_ended(order, rc);
    }

    int still_running = 0;
    curl_multi_perform(multi, &still_running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      void* order_value = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &order_value);
      request_ended(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(order_value)), message->data.result);
    }
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
}

}  // namespace keldra::net
