#include "lib/net/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "lib/net/reason_phrase.h"

namespace keldra::net {
namespace {

using Clock = std::chrono::steady_clock;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// One request of a GET: the first address or one redirect hop.
struct Hop {
  CURL* curl = nullptr;
  const StreamHandlers* handlers = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  const Address* address = nullptr;
  std::string url;
  std::optional<uint64_t> max_body;  // bytes the body may still take, when limited
  bool too_large = false;
  std::vector<HttpHeader> headers;
  std::optional<std::string> location;
  bool redirect = false;   // the head asked for a redirect; the hop was stopped there
  bool head_sent = false;  // the final head went to on_head
  bool stopped = false;    // a handler asked to stop
  HttpHead head;
};

std::optional<uint64_t> decoded_length(const Hop& hop) {
  for (const HttpHeader& h : hop.headers) {
    if (equals_ignoring_case(h.name, "content-encoding") && !equals_ignoring_case(h.value, "identity")) {
      return std::nullopt;  // the length counts encoded bytes
    }
  }
  curl_off_t length = -1;
  curl_easy_getinfo(hop.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length < 0) return std::nullopt;
  return static_cast<uint64_t>(length);
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  Hop& hop = *static_cast<Hop*>(user);
  const size_t length = size * count;
  if (hop.head_sent) return length;  // trailers
  const std::string_view line = trim(std::string_view(data, length));
  if (line.starts_with("HTTP/")) {  // a new head (after a 1xx one)
    hop.headers.clear();
    hop.location.reset();
    return length;
  }
  if (!line.empty()) {
    if ((data[0] == ' ' || data[0] == '\t') && !hop.headers.empty()) {  // folded line
      hop.headers.back().value += ' ';
      hop.headers.back().value += line;
      return length;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    HttpHeader header{std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))};
    if (equals_ignoring_case(header.name, "location")) hop.location = header.value;
    hop.headers.push_back(std::move(header));
    return length;
  }
  // The blank line that ends a head.
  long status = 0;
  curl_easy_getinfo(hop.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return length;
  if (is_redirect(status) && hop.location) {
    hop.redirect = true;
    return 0;  // the redirect's body is not wanted
  }
  const std::optional<uint64_t> content_length = decoded_length(hop);
  if (hop.max_body && content_length && *content_length > *hop.max_body) {
    hop.too_large = true;
    return 0;
  }
  hop.head =
      HttpHead{status, std::string(reason_phrase(status)), std::move(hop.headers), hop.url, content_length};
  hop.head_sent = true;
  if (hop.handlers->on_head && !hop.handlers->on_head(hop.head)) {
    hop.stopped = true;
    return 0;
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  Hop& hop = *static_cast<Hop*>(user);
  const size_t length = size * count;
  if (!hop.head_sent) return length;
  if (hop.max_body) {
    if (length > *hop.max_body) {
      hop.too_large = true;
      return 0;
    }
    *hop.max_body -= length;
  }
  if (!hop.handlers->on_chunk) return length;
  if (!hop.handlers->on_chunk(std::string_view(data, length))) {
    hop.stopped = true;
    return 0;
  }
  return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const Hop& hop = *static_cast<Hop*>(user);
  return hop.cancel && hop.cancel->load() ? 1 : 0;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

Status perform(Hop& hop, const HttpOptions& options, std::optional<std::chrono::milliseconds> limit) {
  Easy easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) return Error{"Request to " + hop.url + " failed: libcurl could not start a transfer."};
  CURL* c = hop.curl = easy.get();
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(c, CURLOPT_CURLU, hop.address->handle());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);  // the handle's path, as it was checked
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> connect_to(nullptr, curl_slist_free_all);
  for (const std::string& entry : options.connect_to)
    connect_to.reset(curl_slist_append(connect_to.release(), entry.c_str()));
  if (connect_to) curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to.get());
  if (!options.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  if (limit) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limit->count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes_per_second);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_time.count()));
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &hop);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &hop);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &hop);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  const CURLcode rc = curl_easy_perform(c);
  hop.curl = nullptr;
  if (hop.redirect) return {};
  if (hop.too_large) return Error{too_large_text(hop.url, *options.max_body_bytes)};
  if (hop.stopped || (hop.cancel && hop.cancel->load())) return Error{std::string(kRequestCancelled)};
  if (rc != CURLE_OK) {
    return Error{"Request to " + hop.url + " failed: " + (error[0] ? error : curl_easy_strerror(rc))};
  }
  if (!hop.head_sent) return Error{"Request to " + hop.url + " failed: no response."};
  return {};
}

}  // namespace

Status admit_https(const Address& address) {
  if (address.parts().scheme != "https") return Error{"The address " + address.given() + " is not https."};
  return {};
}

std::string too_large_text(std::string_view url, uint64_t limit) {
  const std::string amount = limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB"
                                               : std::to_string(limit) + " bytes";
  return "The answer from " + std::string(url) + " is larger than " + amount + ".";
}

Result<HttpHead> http_get_stream(std::string_view address, const AdmitFn& admit, const HttpOptions& options,
                                 const StreamHandlers& handlers, const std::atomic<bool>* cancel) {
  global_init();
  Result<Address> parsed = Address::parse(address);
  if (!parsed) return Error{parsed.error()};
  return http_get_stream(*parsed, admit, options, handlers, cancel);
}

Result<HttpHead> http_get_stream(const Address& address, const AdmitFn& admit, const HttpOptions& options,
                                 const StreamHandlers& handlers, const std::atomic<bool>* cancel) {
  global_init();
  const std::optional<Clock::time_point> deadline =
      options.time_limit ? std::optional(Clock::now() + *options.time_limit) : std::nullopt;
  if (Status admitted = admit(address); !admitted) return Error{admitted.error()};
  std::optional<Address> hop_address;  // a redirect's target
  const Address* current = &address;
  for (int redirects = 0;; ++redirects) {
    if (cancel && cancel->load()) return Error{std::string(kRequestCancelled)};
    std::optional<std::chrono::milliseconds> limit;
    if (deadline) {
      limit = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      if (limit->count() <= 0) {
        return Error{"Request to " + current->text() + " timed out after " +
                     std::to_string(options.time_limit->count()) + " milliseconds."};
      }
    }
    Hop hop;
    hop.handlers = &handlers;
    hop.cancel = cancel;
    hop.address = current;
    hop.url = current->text();
    hop.max_body = options.max_body_bytes;
    if (Status done = perform(hop, options, limit); !done) return Error{done.error()};
    if (!hop.redirect) return std::move(hop.head);
    if (redirects == options.max_redirects) {
      return Error{"Request to " + address.given() + " was redirected more than " +
                   std::to_string(options.max_redirects) + " times."};
    }
    Result<Address> next = current->resolve(*hop.location);
    if (!next) {
      return Error{"Request to " + current->text() + " was redirected to an address that is not valid: " +
                   *hop.location};
    }
    if (Status admitted = admit(*next); !admitted) return Error{admitted.error()};
    hop_address = std::move(*next);
    current = &*hop_address;
  }
}

Result<HttpResponse> http_get(std::string_view address, const AdmitFn& admit, const HttpOptions& options,
                              const std::atomic<bool>* cancel) {
  std::string body;
  StreamHandlers handlers;
  handlers.on_chunk = [&body](std::string_view chunk) {
    body += chunk;
    return true;
  };
  Result<HttpHead> head = http_get_stream(address, admit, options, handlers, cancel);
  if (!head) return Error{head.error()};
  return HttpResponse{std::move(*head), std::move(body)};
}

}  // namespace keldra::net
