#pragma once
// Inside the HTTP client: one GET as a sequence of requests (the first
// address, then each redirect hop), each an easy handle set up with every
// check and limit of the client. Whoever holds the HttpGet performs each
// handle: alone (curl_easy_perform) or among others (HttpLoop).

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/net/body_decoder.h"
#include "lib/net/http_client.h"
#include "lib/net/http_handlers.h"

namespace keldra::net::detail {

void global_init();

class HttpGet {
 public:
  HttpGet(Address address, AdmitFn admit, HttpOptions options, HeadHandler on_head, ChunkHandler on_chunk,
          const std::atomic<bool>* cancel);
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;

  // The next request, set up and ready to perform (the first call admits the
  // address); or the failure that ends the GET before it is sent.
  Result<CURL*> next();
  // The request performed by next()'s handle ended with `rc`: the GET's
  // outcome, or nothing when a redirect is to be followed with next().
  std::optional<Result<HttpHead>> finish(CURLcode rc);

  // The address being requested.
  const std::string& url() const { return current_->text(); }

 private:
  static size_t on_header(char* data, size_t size, size_t count, void* user);
  static size_t on_body(char* data, size_t size, size_t count, void* user);
  static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  std::optional<uint64_t> decoded_length() const;
  std::string content_encoding() const;
  // One decoded piece of the body, offered to on_chunk_ within the body limit.
  Take offer(std::string_view piece);

  const Address address_;
  const AdmitFn admit_;
  const HttpOptions options_;
  const HeadHandler on_head_;
  const ChunkHandler on_chunk_;
  const ChunkHandler offer_ = [this](std::string_view piece) { return offer(piece); };
  const std::atomic<bool>* const cancel_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  int redirects_ = -1;  // none sent yet
  std::optional<Address> hop_address_;  // a redirect's target
  const Address* current_ = &address_;

  // The request under way.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy_{nullptr, curl_easy_cleanup};
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> connect_to_{nullptr, curl_slist_free_all};
  char error_[CURL_ERROR_SIZE] = "";
  std::optional<uint64_t> max_body_;  // bytes the body may still take, when limited
  bool too_large_ = false;
  // The final head's body decoder, or why its body cannot be read.
  std::unique_ptr<BodyDecoder> decoder_;
  std::optional<std::string> unreadable_;
  std::vector<HttpHeader> headers_;
  std::optional<std::string> location_;
  bool redirect_ = false;   // the head asked for a redirect; the request was stopped there
  bool head_sent_ = false;  // the final head went to on_head
  bool stopped_ = false;    // a handler asked to stop
  HttpHead head_;
};

}  // namespace keldra::net::detail
