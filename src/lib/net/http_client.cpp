/*
 * Carries out the client's GETs by driving a detail::HttpGet. Each round asks it for the next
 * prepared libcurl handle, performs that handle on the calling thread, and lets finish decide
 * whether the GET has ended or a redirect hop follows. http_get builds on the streaming form by
 * appending every chunk to one string and pairing it with the head.
 */
#include "lib/net/http_client.h"

#include <curl/curl.h>

#include "lib/net/http_get.h"

namespace keldra::net {

Status admit_https(const Address& address) {
  if (address.parts().scheme != "https") return Error{"The address " + address.given() + " is not https."};
  return {};
}

std::string size_text(uint64_t bytes) {
  // Whole mebibytes print as such, anything else in bytes: 2097152 gives "2 MiB", 1000 gives "1000
  // bytes".
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

std::string too_large_text(std::string_view url, uint64_t limit) {
  return "The answer from " + std::string(url) + " is larger than " + size_text(limit) + ".";
}

Result<HttpHead> http_get_stream(std::string_view address, const AdmitFn& admit, const HttpOptions& options,
                                 const StreamHandlers& handlers, const std::atomic<bool>* cancel) {
  detail::global_init();
  Result<Address> parsed = Address::parse(address);
  // A string that does not parse fails here, before any admit check or request.
  if (!parsed) return Error{parsed.error()};
  return http_get_stream(*parsed, admit, options, handlers, cancel);
}

Result<HttpHead> http_get_stream(const Address& address, const AdmitFn& admit, const HttpOptions& options,
                                 const StreamHandlers& handlers, const std::atomic<bool>* cancel) {
  detail::HttpGet get(address, admit, options, handlers.on_head, [&handlers](std::string_view chunk) {
    // Adapts the bool handler to Take: with no on_chunk every piece counts as taken, and false
    // becomes kStop, never kLater.
    return !handlers.on_chunk || handlers.on_chunk(chunk) ? Take::kTaken : Take::kStop;
  }, cancel);
  // One request per round. finish answers nothing while a redirect is to be followed, so the loop
  // ends only with a head or an error; next ends it too, on refusal, cancel or a spent deadline.
  while (true) {
    Result<CURL*> request = get.next();
    if (!request) return Error{request.error()};
    if (auto outcome = get.finish(curl_easy_perform(*request))) return std::move(*outcome);
  }
}

Result<HttpResponse> http_get(std::string_view address, const AdmitFn& admit, const HttpOptions& options,
                              const std::atomic<bool>* cancel) {
  std::string body;
  StreamHandlers handlers;
  // Always takes, so only max_body_bytes, the time limits or cancel bound how much the string
  // holds.
  handlers.on_chunk = [&body](std::string_view chunk) {
    body += chunk;
    return true;
  };
  Result<HttpHead> head = http_get_stream(address, admit, options, handlers, cancel);
  if (!head) return Error{head.error()};
  return HttpResponse{std::move(*head), std::move(body)};
}

}  // namespace keldra::net
