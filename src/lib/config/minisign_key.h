#pragma once
// The updater's public key, as the configuration carries it: the standard
// Base64 text of a minisign public-key file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace keldra::config {

struct MinisignPublicKey {
  std::string comment;              // the untrusted comment, without its prefix
  std::array<uint8_t, 8> key_id;    // as stored in the key line
  std::array<uint8_t, 32> key;      // Ed25519 public key
};

// Decodes `base64_text`: the file's two lines, "untrusted comment: ..." and
// the key line, itself Base64 of 42 bytes ("Ed", key id, key), each ending in
// "\n". Fails with a text saying which part is malformed.
Result<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_text);

// Standard Base64 (with padding, no white space) decoded, or an error text.
Result<std::string> decode_base64(std::string_view text);

// `bytes` as standard Base64 with padding.
std::string encode_base64(std::string_view bytes);

}  // namespace keldra::config
