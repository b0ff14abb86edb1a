#include "lib/config/minisign_key.h"

#include <sodium.h>

#include <algorithm>

namespace keldra::config {

Result<std::string> decode_base64(std::string_view text) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return Error{"not valid Base64"};
  }
  bytes.resize(length);
  return bytes;
}

std::string encode_base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

Result<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_text) {
  Result<std::string> file = decode_base64(base64_text);
  if (!file) return Error{"the public key is " + file.error()};
  constexpr std::string_view kPrefix = "untrusted comment: ";
  const std::string& text = *file;
  const size_t first_end = text.find('\n');
  if (!text.starts_with(kPrefix) || first_end == std::string::npos) {
    return Error{"the public key has no untrusted comment line"};
  }
  const std::string_view key_line = std::string_view(text).substr(first_end + 1);
  if (key_line.empty() || key_line.back() != '\n' ||
      std::count(key_line.begin(), key_line.end(), '\n') != 1) {
    return Error{"the public key must be two lines, each ending in a line break"};
  }
  Result<std::string> key = decode_base64(key_line.substr(0, key_line.size() - 1));
  if (!key) return Error{"the public key line is " + key.error()};
  if (key->size() != 42 || !key->starts_with("Ed")) {
    return Error{"the public key line is not an Ed25519 minisign key"};
  }
  MinisignPublicKey out;
  out.comment = text.substr(kPrefix.size(), first_end - kPrefix.size());
  std::copy_n(key->begin() + 2, 8, out.key_id.begin());
  std::copy_n(key->begin() + 10, 32, out.key.begin());
  return out;
}

}  // namespace keldra::config
