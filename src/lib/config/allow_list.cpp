/*
 * An address is admitted only if it parses, uses https with no explicit port, and matches a mask
 * exactly on host and by wildcard on path.
 */
#include "lib/config/allow_list.h"

#include "lib/config/url.h"

namespace keldra::config {

bool path_matches(std::string_view mask, std::string_view path) {
  // Greedy wildcard match: on a mismatch, let the last "*" swallow one more
  // byte and retry from there. Linear in practice, quadratic at worst.
  size_t m = 0, p = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (p < path.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = p;
    } else if (m < mask.size() && mask[m] == path[p]) {
      ++m;
      ++p;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      p = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool admits(const AllowList& list, const Url& url) {
  // A mask with an empty host never matches.
  if (url.scheme != "https" || url.port) return false;
  for (const AddressMask& mask : list.masks) {
    if (!mask.host.empty() && mask.host == url.host && path_matches(mask.path, url.path)) return true;
  }
  return false;
}

std::string refusal(const AllowList& list, std::string_view address) {
  return "The " + list.name + " allow-list does not admit " + std::string(address);
}

Result<std::string> check_address(const AllowList& list, std::string_view address) {
  Result<Url> url = parse_url(address);
  if (!url) return Error{refusal(list, address) + ": " + url.error() + "."};
  // The parsed URL is returned as text, not the caller's original string.
  if (admits(list, *url)) return url_text(*url);
  return Error{refusal(list, address) + "."};
}

}  // namespace keldra::config
