#include "lib/net/address.h"

namespace keldra::net {
namespace {

// A part of the handle, or nothing when it has none.
std::optional<std::string> part(CURLU* handle, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(handle, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return std::nullopt;
}

Error invalid(std::string_view given, std::string_view why) {
  return Error{"The address " + std::string(given) + " is not valid: " + std::string(why) + "."};
}

std::shared_ptr<CURLU> new_handle(CURLU* raw) { return std::shared_ptr<CURLU>(raw, &curl_url_cleanup); }

}  // namespace

Result<Address> Address::parse(std::string_view text) {
  if (text.empty()) return invalid(text, "the address is empty");
  if (text.front() == ' ' || text.back() == ' ') return invalid(text, "the address has surrounding spaces");
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return invalid(text, "the address has a control character");
  }
  std::shared_ptr<CURLU> handle = new_handle(curl_url());
  if (!handle) return invalid(text, "out of memory");
  if (const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, config::encode_unsafe_bytes(text).c_str(), 0);
      rc != CURLUE_OK) {
    return invalid(text, curl_url_strerror(rc));
  }
  return checked(std::move(handle), std::string(text));
}

Result<Address> Address::resolve(std::string_view location) const {
  const std::string given = std::string(location);
  for (unsigned char c : location) {
    if (c < 0x20 || c == 0x7f) return invalid(given, "the address has a control character");
  }
  std::shared_ptr<CURLU> handle = new_handle(curl_url_dup(handle_.get()));
  if (!handle) return invalid(given, "out of memory");
  if (const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, config::encode_unsafe_bytes(location).c_str(), 0);
      rc != CURLUE_OK) {
    return invalid(given, curl_url_strerror(rc));
  }
  Result<Address> resolved = checked(std::move(handle), given);
  if (resolved) resolved->given_ = resolved->text_;  // refusals name the whole address
  return resolved;
}

Result<Address> Address::checked(std::shared_ptr<CURLU> handle, std::string given) {
  CURLU* h = handle.get();
  Address a;
  a.given_ = std::move(given);
  for (CURLUPart p : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
    if (part(h, p)) return invalid(a.given_, "the address has user info");
  }
  if (part(h, CURLUPART_ZONEID)) return invalid(a.given_, "the address has a zone id");
  a.parts_.scheme = part(h, CURLUPART_SCHEME).value_or("");
  Result<std::string> host = config::check_host(part(h, CURLUPART_HOST).value_or(""));
  if (!host) return invalid(a.given_, host.error());
  a.parts_.host = *host;
  curl_url_set(h, CURLUPART_HOST, a.parts_.host.c_str(), 0);
  if (const std::optional<std::string> port = part(h, CURLUPART_PORT)) {
    const unsigned long value = std::stoul(*port);  // libcurl admits only 1 to 65535 digits
    if (default_port(a.parts_.scheme) == value) {
      curl_url_set(h, CURLUPART_PORT, nullptr, 0);
    } else {
      a.parts_.port = static_cast<uint16_t>(value);
    }
  }
  a.parts_.path = part(h, CURLUPART_PATH).value_or("/");
  if (Status safe = config::check_path(a.parts_.path); !safe) return invalid(a.given_, safe.error());
  a.parts_.query = part(h, CURLUPART_QUERY);
  curl_url_set(h, CURLUPART_FRAGMENT, nullptr, 0);  // never sent
  std::optional<std::string> text = part(h, CURLUPART_URL);
  if (!text) return invalid(a.given_, "libcurl cannot write it");
  a.text_ = std::move(*text);
  a.handle_ = std::move(handle);
  return a;
}

Status admit_listed(const config::AllowList& list, const Address& address) {
  if (config::admits(list, address.parts())) return {};
  return Error{config::refusal(list, address.given()) + "."};
}

}  // namespace keldra::net
