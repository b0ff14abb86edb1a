#pragma once
// Address allow-lists: the outside addresses the page may fetch through the
// HTTP bridge or open through the link opener.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/config/url.h"

namespace keldra::config {

// "https://" + host + path mask. The host matches exactly (a sub-domain is
// another host; no port). The path mask matches the whole path, "*" standing
// for any run of characters, "/" included; the query is not restricted.
// An empty host (a service whose host is not configured) admits nothing.
struct AddressMask {
  std::string service;  // the service key in config/services.json
  std::string host;
  std::string path;
};

struct AllowList {
  std::string name;  // "fetch" or "opener"
  std::vector<AddressMask> masks;
};

// True when `path` matches `mask` as a whole, "*" matching any run of bytes.
bool path_matches(std::string_view mask, std::string_view path);

// The matching rule on an address already parsed, by either parser (its
// path meeting check_path): scheme https, default port, a mask's host and
// path.
bool admits(const AllowList& list, const Url& url);

// The start of every refusal text: names the list and the address as given.
std::string refusal(const AllowList& list, std::string_view address);

// Parses and normalises `address` (see parse_url) and admits it when some mask
// admits it: scheme https, default port, same host, path matching. Answers the
// normalised address, which is what the caller must send or open; a refusal
// is a text naming the list and the address as given.
Result<std::string> check_address(const AllowList& list, std::string_view address);

}  // namespace keldra::config
