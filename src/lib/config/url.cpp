#include "lib/config/url.h"

#include <vector>

namespace keldra::config {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

Error failure(std::string_view why) { return Error{std::string(why)}; }

// The characters a browser percent-encodes in each part (WHATWG URL's sets,
// less what is refused outright); bytes >= 0x80 are always encoded.
enum class Component { kPath, kQuery, kFragment, kAny };

bool needs_encoding(unsigned char c, Component component) {
  if (c >= 0x80 || c == ' ' || c == '"' || c == '<' || c == '>') return true;
  switch (component) {
    case Component::kPath: return c == '`' || c == '{' || c == '}';
    case Component::kQuery: return c == '\'';
    case Component::kFragment: return c == '`';
    case Component::kAny: return false;
  }
  return false;
}

std::string encode(std::string_view text, Component component) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (needs_encoding(c, component)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool is_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

bool is_dot_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  if (s.size() == 4) {
    return (is_dot(s.substr(0, 1)) && is_dot(s.substr(1))) || (is_dot(s.substr(0, 3)) && is_dot(s.substr(3)));
  }
  return s.size() == 6 && is_dot(s.substr(0, 3)) && is_dot(s.substr(3));
}

// `path` begins with "/". Resolves "." and ".." the way browsers do: a
// trailing dot segment leaves a trailing "/", and ".." never climbs above "/".
std::string resolve_dot_segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::string_view rest = path.substr(1);
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (is_dot_dot(segment)) {
      if (!out.empty()) out.pop_back();
      if (last) out.push_back("");
    } else if (is_dot(segment)) {
      if (last) out.push_back("");
    } else {
      out.push_back(segment);
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string joined;
  for (std::string_view segment : out) {
    joined += '/';
    joined += segment;
  }
  return joined;
}

bool is_dot_text(std::string_view s) { return s == "." || s == ".."; }

}  // namespace

std::string encode_unsafe_bytes(std::string_view text) { return encode(text, Component::kAny); }

Status check_path(std::string_view path) {
  std::string lowered;
  for (char c : path) lowered += lower(c);
  if (lowered.find("%2f") != std::string::npos || lowered.find("%5c") != std::string::npos ||
      lowered.find('\\') != std::string::npos) {
    return failure("the path has an encoded slash or a backslash");
  }
  for (size_t start = 0; start <= lowered.size();) {
    const size_t end = std::min(lowered.find('/', start), lowered.size());
    std::string segment;
    for (size_t i = start; i < end; ++i) {
      if (lowered.compare(i, 3, "%2e") == 0 && i + 3 <= end) {
        segment += '.';
        i += 2;
      } else {
        segment += lowered[i];
      }
    }
    // A server may cut ";params" off a segment before it resolves dots.
    if (is_dot_text(segment) || is_dot_text(segment.substr(0, segment.find(';')))) {
      return failure("the path has a dot segment");
    }
    start = end + 1;
  }
  return {};
}

namespace {

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

Result<std::string> parse_host(std::string_view text) {
  if (text.empty()) return failure("the address has no host");
  if (text.size() > 253) return failure("the host name is too long");
  std::string host;
  size_t label = 0;
  for (char c : text) {
    c = lower(c);
    if (c == '.') {
      if (label == 0) return failure("the host has an empty label");
      label = 0;
    } else if (is_alpha(c) || is_digit(c) || c == '-' || c == '_') {
      if (++label > 63) return failure("a host label is too long");
    } else {
      return failure("the host has a character that is not allowed");
    }
    host += c;
  }
  if (label == 0) return failure("the host has an empty label");
  return host;
}

Result<std::optional<uint16_t>> parse_port(std::string_view text, std::string_view scheme) {
  std::optional<uint16_t> none;
  if (text.empty()) return none;
  unsigned long value = 0;
  for (char c : text) {
    if (!is_digit(c)) return failure("the port is not a number");
    value = value * 10 + static_cast<unsigned long>(c - '0');
    if (value > 65535) return failure("the port is out of range");
  }
  const auto port = static_cast<uint16_t>(value);
  if (default_port(scheme) == port) return none;
  return std::optional<uint16_t>(port);
}

}  // namespace

Result<std::string> check_host(std::string_view text) { return parse_host(text); }

Result<Url> parse_url(std::string_view text) {
  if (text.empty()) return failure("the address is empty");
  if (text.front() == ' ' || text.back() == ' ') return failure("the address has surrounding spaces");
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return failure("the address has a control character");
  }

  Url url;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0])) {
    return failure("the address is not absolute");
  }
  for (char c : text.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') {
      return failure("the address is not absolute");
    }
    url.scheme += lower(c);
  }
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return failure("the address has no host");
  rest.remove_prefix(2);

  // The query and fragment come off first: only they may hold a backslash.
  const size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = encode(rest.substr(hash + 1), Component::kFragment);
    rest = rest.substr(0, hash);
  }
  const size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query = encode(rest.substr(question + 1), Component::kQuery);
    rest = rest.substr(0, question);
  }
  if (rest.find('\\') != std::string_view::npos) return failure("the address has a backslash");

  const size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? "/" : rest.substr(slash);
  if (authority.find('@') != std::string_view::npos) return failure("the address has user info");
  if (!authority.empty() && authority.front() == '[') {
    return failure("bracketed IP literal hosts are not supported");
  }
  const size_t port_colon = authority.rfind(':');
  Result<std::string> host = parse_host(authority.substr(0, port_colon));
  if (!host) return Error{host.error()};
  url.host = std::move(host.value());
  if (port_colon != std::string_view::npos) {
    auto port = parse_port(authority.substr(port_colon + 1), url.scheme);
    if (!port) return Error{port.error()};
    url.port = *port;
  }
  url.path = encode(resolve_dot_segments(path), Component::kPath);
  if (Status safe = check_path(url.path); !safe) return Error{safe.error()};
  return url;
}

std::string url_text(const Url& url) {
  std::string text = url.scheme + "://" + url.host;
  if (url.port) text += ":" + std::to_string(*url.port);
  text += url.path;
  if (url.query) text += "?" + *url.query;
  if (url.fragment) text += "#" + *url.fragment;
  return text;
}

}  // namespace keldra::config
