#pragma once
// HTTPS GET over libcurl, the one way the program reaches the outside. Only
// https; every address, the first and each redirect hop, passes the caller's
// admit check before a byte is sent, and exactly the admitted text is sent.
// No cookies, no caller headers, TLS verified.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/result.h"

namespace keldra::net {

// Answers the normalised address to request, or a refusal text naming the
// address; a refused address gets no request. E.g. config::check_address
// with the fetch allow-list.
using AdmitFn = std::function<Result<std::string>(std::string_view address)>;

// Admits any absolute https address (parsed and normalised by
// config::parse_url), refusing the rest with a text naming the address.
Result<std::string> admit_https(std::string_view address);

struct HttpOptions {
  // Test builds only: trust the CA certificates in this PEM file instead of
  // the system's. Never a user setting.
  std::string ca_file;
  // Test builds only: "host:port:connect-host:connect-port" entries that send
  // a real host's requests to a loopback fake (curl's CONNECT_TO).
  std::vector<std::string> connect_to;
  std::string user_agent;  // sent when not empty
  std::chrono::milliseconds connect_timeout{30000};
  // For the whole GET, redirects included; none when absent.
  std::optional<std::chrono::milliseconds> time_limit;
  int max_redirects = 10;
};

struct HttpHeader {
  std::string name;  // as the server wrote it
  std::string value;
};

// A final (non-redirect) response, before its body.
struct HttpHead {
  long status = 0;
  std::string status_text;  // reason_phrase(status)
  std::vector<HttpHeader> headers;
  std::string url;  // the address that answered, after redirects
  // Length of the body as handed over (decoded), when the server told it:
  // absent without Content-Length or when a content coding is applied.
  std::optional<uint64_t> content_length;
};

struct HttpResponse {
  HttpHead head;
  std::string body;  // decoded bytes
};

// The failure text of a GET stopped by its cancel flag or by a handler.
inline constexpr std::string_view kRequestCancelled = "The request was cancelled.";

struct StreamHandlers {
  // The final response's head, before any of its body. False stops the GET.
  std::function<bool(const HttpHead&)> on_head;
  // Each piece of the decoded body, in order. False stops the GET.
  std::function<bool(std::string_view chunk)> on_chunk;
};

// GETs `address`, following up to options.max_redirects redirects (301, 302,
// 303, 307, 308) by hand: each Location is resolved against the current
// address and admitted before it is requested. Any status is an answer; a
// refusal, a transport failure, a time-out, too many redirects or `cancel`
// becoming true (checked during the transfer) fail with a text. Answers the
// head that was handed to on_head.
Result<HttpHead> http_get_stream(std::string_view address, const AdmitFn& admit, const HttpOptions& options,
                                 const StreamHandlers& handlers, const std::atomic<bool>* cancel = nullptr);

// http_get_stream collecting the body.
Result<HttpResponse> http_get(std::string_view address, const AdmitFn& admit, const HttpOptions& options,
                              const std::atomic<bool>* cancel = nullptr);

}  // namespace keldra::net
