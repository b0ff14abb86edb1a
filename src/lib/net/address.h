#pragma once
// An outside address read by libcurl's own URL parser. The handle whose
// parts passed the allow-list rules is the very one libcurl is given to send
// (CURLOPT_CURLU), so the checked host can never differ from the contacted
// one.

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/config/allow_list.h"
#include "lib/config/url.h"

namespace keldra::net {

class Address {
 public:
  // Parses an absolute address. Normalises it in the handle (host lower
  // case, a default port and the fragment dropped; libcurl resolves dot
  // segments) and refuses what our rules refuse: user info, a zone id, a host
  // that is not a plain name or IPv4 text, a path that fails
  // config::check_path. Spaces, quotes, angle brackets and non-ASCII bytes
  // are percent-encoded first, as a browser would.
  static Result<Address> parse(std::string_view text);

  // `location` (a redirect's Location) resolved against this address by
  // libcurl, under the same rules.
  Result<Address> resolve(std::string_view location) const;

  // scheme, host, port (absent when default), path and query as the handle
  // holds them.
  const config::Url& parts() const { return parts_; }
  // The handle's full text: what is requested and reported.
  const std::string& text() const { return text_; }
  // The text this was parsed from, for refusal texts.
  const std::string& given() const { return given_; }
  // Read only: libcurl copies it when a transfer starts.
  CURLU* handle() const { return handle_.get(); }

 private:
  static Result<Address> checked(std::shared_ptr<CURLU> handle, std::string given);

  std::shared_ptr<CURLU> handle_;
  config::Url parts_;
  std::string text_;
  std::string given_;
};

// Nothing when `list` admits the address's parts (config::admits), else
// the list's refusal text naming address.given().
Status admit_listed(const config::AllowList& list, const Address& address);

}  // namespace keldra::net
