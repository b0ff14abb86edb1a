#pragma once
// Absolute web addresses, parsed once and normalised, so the text that an
// allow-list checked is exactly the text that is then sent or opened.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace keldra::config {

struct Url {
  std::string scheme;             // lower case, e.g. "https"
  std::string host;               // lower case host name or IPv4 text, never empty
  std::optional<uint16_t> port;   // absent for the scheme's default port
  std::string path;               // begins with "/", dot segments resolved
  std::optional<std::string> query;     // text after "?", when there is a "?"
  std::optional<std::string> fragment;  // text after "#", when there is a "#"
};

// Parses "scheme://host[:port][/path][?query][#fragment]". Normalises: scheme
// and host lower-cased, the default port (http 80, https 443) dropped, dot
// segments ("." and "..", also written %2e) resolved, an empty path made "/",
// spaces, quotes, angle brackets and non-ASCII bytes percent-encoded as a
// browser would. Fails on relative addresses, addresses without "//" and a
// host, user info ("@"), bracketed IP literals, bad host characters (a host
// is letters, digits, "-", "_" and "."-separated labels), bad ports, control
// characters, backslashes before the query, surrounding spaces, and paths
// that fail check_path.
Result<Url> parse_url(std::string_view text);

// `text` with what a browser percent-encodes in every part of an address
// encoded: spaces, quotes, angle brackets, non-ASCII bytes. None of them
// delimits a part, so this leaves the structure alone.
std::string encode_unsafe_bytes(std::string_view text);

// The rules every checked path meets, whichever parser read it (dot segments
// already resolved): no "%2f" or "%5c" (any case) or backslash, and no
// segment that is "." or ".." once "%2e" is decoded or a ";params" tail is
// cut, since a server may do either before it resolves dots.
Status check_path(std::string_view path);

// A host name by the rules above, lower-cased; or why it is refused.
Result<std::string> check_host(std::string_view text);

// The normalised text of `url`: what callers send or open.
std::string url_text(const Url& url);

}  // namespace keldra::config
