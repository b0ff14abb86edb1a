#pragma once
// HTTPS GET over libcurl, the one way the program reaches the outside. Only
// https; every address, the first and each redirect hop, is parsed once by
// libcurl's URL API, passes the caller's admit check on those parts, and that
// same handle is what libcurl sends. No cookies, no caller headers, TLS
// verified. Every transfer is bounded: decoded bytes, speed and time. A body
// is decoded by the program itself (gzip and deflate, the codings it asks
// for), piece by piece as the handler takes it, never ahead of it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/net/address.h"

namespace keldra::net {

// Nothing when `address` may be requested, else a refusal text naming
// address.given(); a refused address gets no request. E.g. the fetch
// allow-list's rules (config::admits) on address.parts().
using AdmitFn = std::function<Status(const Address& address)>;

// Admits any https address, refusing the rest with a text naming it.
Status admit_https(const Address& address);

inline constexpr uint64_t kMiB = 1024 * 1024;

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
  // The most decoded body bytes taken, counted as they arrive (a small
  // compressed answer can decode to gigabytes); none when absent.
  std::optional<uint64_t> max_body_bytes;
  // A transfer slower than this for `low_speed_time` ends.
  long low_speed_bytes_per_second = 1024;
  std::chrono::seconds low_speed_time{30};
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

// "32 MiB", or "<n> bytes" when not whole mebibytes.
std::string size_text(uint64_t bytes);

// "The answer from <url> is larger than <limit>.": a body past max_body_bytes.
std::string too_large_text(std::string_view url, uint64_t limit);

struct StreamHandlers {
  // The final response's head, before any of its body. False stops the GET.
  std::function<bool(const HttpHead&)> on_head;
  // Each piece of the decoded body, in order. False stops the GET.
  std::function<bool(std::string_view chunk)> on_chunk;
};

// GETs `address`, following up to options.max_redirects redirects (301, 302,
// 303, 307, 308) by hand: each Location is resolved against the current
// address and admitted before it is requested. Any status is an answer; a
// refusal, a transport failure, a time-out, a transfer too slow, a body past
// max_body_bytes (too_large_text), a body in a coding not read or broken, too
// many redirects or `cancel` becoming true (checked during the transfer) fail
// with a text. Answers the head that
// was handed to on_head.
Result<HttpHead> http_get_stream(const Address& address, const AdmitFn& admit, const HttpOptions& options,
                                 const StreamHandlers& handlers, const std::atomic<bool>* cancel = nullptr);
// The same, parsing `address` first (Address::parse).
Result<HttpHead> http_get_stream(std::string_view address, const AdmitFn& admit, const HttpOptions& options,
                                 const StreamHandlers& handlers, const std::atomic<bool>* cancel = nullptr);

// http_get_stream collecting the body.
Result<HttpResponse> http_get(std::string_view address, const AdmitFn& admit, const HttpOptions& options,
                              const std::atomic<bool>* cancel = nullptr);

}  // namespace keldra::net
