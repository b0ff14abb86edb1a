/*
 * Implements HttpGet, which turns one GET into a chain of libcurl easy handles. next admits the
 * first address, checks cancel and the remaining time, then builds a fresh handle whose header,
 * body and progress callbacks report back into this object. finish reads the flags those callbacks
 * left and either returns the outcome or moves current_ to an admitted redirect target.
 * Per-request state is reset in next, while the deadline, redirect count and current address carry
 * across hops; body bytes pass through a BodyDecoder into offer, which keeps to the remaining body
 * allowance.
 */
#include "lib/net/http_get.h"

#include <mutex>

#include "lib/net/reason_phrase.h"

namespace keldra::net {
namespace {

using Clock = std::chrono::steady_clock;

// Only these five are followed; other statuses, even with a Location, are answers.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// ASCII-only case folding for header names and tokens; other bytes compare as they are.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Trailing CR and LF are stripped too, since libcurl hands each header line with its line ending.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

namespace detail {

// call_once runs curl_global_init a single time in the process, even when several threads start
// GETs together.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpGet::HttpGet(Address address, AdmitFn admit, HttpOptions options, HeadHandler on_head, ChunkHandler on_chunk,
                 const std::atomic<bool>* cancel)
    : address_(std::move(address)),
      admit_(std::move(admit)),
      options_(std::move(options)),
      on_head_(std::move(on_head)),
      on_chunk_(std::move(on_chunk)),
      cancel_(cancel) {
  global_init();
  // Fixed at construction, so all redirect hops share one time budget.
  if (options_.time_limit) deadline_ = Clock::now() + *options_.time_limit;
}

// Any coding but identity makes Content-Length count encoded bytes, so no length is given;
// otherwise libcurl's -1 for an unknown length also becomes none.
std::optional<uint64_t> HttpGet::decoded_length() const {
  for (const HttpHeader& h : headers_) {
    if (equals_ignoring_case(h.name, "content-encoding") && !equals_ignoring_case(h.value, "identity")) {
      return std::nullopt;  // the length counts encoded bytes
    }
  }
  curl_off_t length = -1;
  curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length < 0) return std::nullopt;
  return static_cast<uint64_t>(length);
}

// Joins every Content-Encoding header in order with ", ": headers gzip and deflate give "gzip,
// deflate" for BodyDecoder::make.
std::string HttpGet::content_encoding() const {
  std::string codings;
  for (const HttpHeader& h : headers_) {
    if (equals_ignoring_case(h.name, "content-encoding")) codings += (codings.empty() ? "" : ", ") + h.value;
  }
  return codings;
}

// Runs per header line of every head, 1xx and redirect heads included; returning anything but
// length aborts the transfer, which is how redirects and refusals stop it.
size_t HttpGet::on_header(char* data, size_t size, size_t count, void* user) {
  HttpGet& get = *static_cast<HttpGet*>(user);
  const size_t length = size * count;
  // Once the final head is handed over, further lines are trailers and are ignored.
  if (get.head_sent_) return length;  // trailers
  const std::string_view line = trim(std::string_view(data, length));
  // A status line starts a fresh head, so a 1xx head's headers and Location never leak into the
  // final one.
  if (line.starts_with("HTTP/")) {  // a new head (after a 1xx one)
    get.headers_.clear();
    get.location_.reset();
    return length;
  }
  if (!line.empty()) {
    // Checked on the raw data because trim has already removed the leading whitespace.
    if ((data[0] == ' ' || data[0] == '\t') && !get.headers_.empty()) {  // folded line
      get.headers_.back().value += ' ';
      get.headers_.back().value += line;
      return length;
    }
    const size_t colon = line.find(':');
    // Lines without a colon are skipped.
    if (colon == std::string_view::npos) return length;
    HttpHeader header{std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))};
    if (equals_ignoring_case(header.name, "location")) get.location_ = header.value;
    get.headers_.push_back(std::move(header));
    return length;
  }
  // The blank line that ends a head.
  long status = 0;
  curl_easy_getinfo(get.easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  // A 1xx head also ends with a blank line; the real head follows it.
  if (status < 200) return length;
  // A redirect status without Location is treated as a final answer.
  if (is_redirect(status) && get.location_) {
    get.redirect_ = true;
    return 0;  // the redirect's body is not wanted
  }
  const std::optional<uint64_t> content_length = get.decoded_length();
  // A declared decoded length past the limit fails before any body byte; with no length, offer
  // enforces the limit.
  if (get.max_body_ && content_length && *content_length > *get.max_body_) {
    get.too_large_ = true;
    return 0;
  }
  if (Result<std::unique_ptr<BodyDecoder>> decoder = BodyDecoder::make(get.content_encoding())) {
    get.decoder_ = std::move(*decoder);
  } else {
    // decoder_ stays null, so on_body aborts at the first body byte and finish reports this text;
    // with an empty body finish still reports it.
    get.unreadable_ = decoder.error();  // fails with the body's first byte
  }
  // headers_ is moved out here; later header lines are trailers and never touch it.
  get.head_ = HttpHead{status, std::string(reason_phrase(status)), std::move(get.headers_), get.url(),
                       content_length};
  get.head_sent_ = true;
  if (get.on_head_ && !get.on_head_(get.head_)) {
    get.stopped_ = true;
    return 0;
  }
  return length;
}

size_t HttpGet::on_body(char* data, size_t size, size_t count, void* user) {
  HttpGet& get = *static_cast<HttpGet*>(user);
  const size_t length = size * count;
  // Bytes before the final head are discarded.
  if (!get.head_sent_) return length;
  if (!get.decoder_) return 0;
  // feed decodes the bytes and passes each decoded piece to offer_, answering how its pieces were
  // taken.
  switch (get.decoder_->feed(std::string_view(data, length), get.offer_)) {
    case Take::kTaken:
      return length;
    case Take::kLater:
      return CURL_WRITEFUNC_PAUSE;  // libcurl keeps these bytes and offers them again
    case Take::kStop:
      // A decoder failure is kept for finish to name; a stop from offer has set too_large_ or
      // stopped_ instead.
      if (get.decoder_->failure()) get.unreadable_ = *get.decoder_->failure();
      return 0;
  }
  return 0;
}

Take HttpGet::offer(std::string_view piece) {
  // A piece larger than the remaining allowance fails whole, so no part of it reaches the handler;
  // with 1048576 left, a 16384-byte piece passes and leaves 1032192.
  if (max_body_ && piece.size() > *max_body_) {
    too_large_ = true;
    return Take::kStop;
  }
  const Take take = on_chunk_ ? on_chunk_(piece) : Take::kTaken;
  if (take == Take::kStop) stopped_ = true;
  // Only taken pieces count; a kLater piece is offered again and counted then.
  if (take == Take::kTaken && max_body_) *max_body_ -= piece.size();
  return take;
}

int HttpGet::on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const HttpGet& get = *static_cast<HttpGet*>(user);
  // Non-zero aborts the transfer; finish then sees the flag and reports kRequestCancelled.
  return get.cancel_ && get.cancel_->load() ? 1 : 0;
}

Result<CURL*> HttpGet::next() {
  // Only the first call admits; each redirect target was admitted in finish before current_ moved
  // to it.
  if (redirects_ < 0) {
    if (Status admitted = admit_(address_); !admitted) return Error{admitted.error()};
  }
  // From here redirects_ counts hops sent: 0 for the first request.
  ++redirects_;
  if (cancel_ && cancel_->load()) return Error{std::string(kRequestCancelled)};
  std::optional<std::chrono::milliseconds> limit;
  if (deadline_) {
    // Each hop's timeout is what remains of the shared deadline: a 2500 ms limit with 900 ms gone
    // gives 1600 ms.
    limit = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
    if (limit->count() <= 0) {
      return Error{"Request to " + url() + " timed out after " + std::to_string(options_.time_limit->count()) +
                   " milliseconds."};
    }
  }
  // A fresh handle per request, so nothing set on the previous hop's handle carries over.
  easy_.reset(curl_easy_init());
  if (!easy_) return Error{"Request to " + url() + " failed: libcurl could not start a transfer."};
  error_[0] = '\0';
  // The allowance restarts per request; only the final request's body is ever handed over.
  max_body_ = options_.max_body_bytes;
  too_large_ = redirect_ = head_sent_ = stopped_ = false;
  decoder_.reset();
  unreadable_.reset();
  headers_.clear();
  location_.reset();

  CURL* c = easy_.get();
  // libcurl sends the very URL handle that was parsed and admitted, not a re-parsed string.
  curl_easy_setopt(c, CURLOPT_CURLU, current_->handle());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Redirects are followed by hand in finish, so every hop is admitted before it is sent.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);  // the handle's path, as it was checked
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Offers only the codings BodyDecoder reads.
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, kAcceptEncoding);
  curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);  // BodyDecoder decodes, as the reader takes
  curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, options_.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  // The list is built once on the first request and reused by each hop's handle.
  if (!connect_to_) {
    for (const std::string& entry : options_.connect_to)
      connect_to_.reset(curl_slist_append(connect_to_.release(), entry.c_str()));
  }
  if (connect_to_) curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to_.get());
  if (!options_.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
  if (limit) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limit->count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options_.low_speed_bytes_per_second);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.low_speed_time.count()));
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  // Progress must be on for on_progress to run, which is how cancel is seen during a transfer.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_);
  return c;
}

std::optional<Result<HttpHead>> HttpGet::finish(CURLcode rc) {
  // A too-large body reports its limit first, even though the transfer ended in a write error;
  // cancel and an unreadable body come next.
  if (too_large_) return Error{too_large_text(url(), *options_.max_body_bytes)};
  if (stopped_ || (cancel_ && cancel_->load())) return Error{std::string(kRequestCancelled)};
  if (unreadable_) return Error{"Request to " + url() + " failed: " + *unreadable_ + "."};
  if (!redirect_) {
    if (rc != CURLE_OK) {
      return Error{"Request to " + url() + " failed: " + (error_[0] ? error_ : curl_easy_strerror(rc))};
    }
    // A transfer that ends without a final head, for example after only a 1xx head, still fails.
    if (!head_sent_) return Error{"Request to " + url() + " failed: no response."};
    // Lets the decoder reject a stream that stopped early, such as a cut gzip trailer.
    if (Status whole = decoder_ ? decoder_->finish() : Status(); !whole) {
      return Error{"Request to " + url() + " failed: " + whole.error() + "."};
    }
    return Result<HttpHead>(std::move(head_));
  }
  // With max_redirects 10, the 11th request, sent with redirects_ at 10, ends here if it redirects
  // again.
  if (redirects_ == options_.max_redirects) {
    return Error{"Request to " + address_.given() + " was redirected more than " +
                 std::to_string(options_.max_redirects) + " times."};
  }
  // Location resolves against the hop that sent it, not the first address.
  Result<Address> target = current_->resolve(*location_);
  if (!target) {
    return Error{"Request to " + url() + " was redirected to an address that is not valid: " + *location_};
  }
  if (Status admitted = admit_(*target); !admitted) return Error{admitted.error()};
  // hop_address_ owns the target; current_ points into it, and the next call to next sends it.
  hop_address_ = std::move(*target);
  current_ = &*hop_address_;
  return std::nullopt;
}

}  // namespace detail

}  // namespace keldra::net
