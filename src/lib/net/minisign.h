#pragma once
// Minisign signatures of release artefacts: the .minisig file format and its
// check against the updater's public key.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/config/minisign_key.h"

namespace keldra::net {

// A .minisig file: "untrusted comment: ...", Base64 of algorithm ("Ed", or
// "ED" for a BLAKE2b-512 prehash of the file), key id and signature,
// "trusted comment: ...", Base64 of the global signature over signature and
// trusted comment. Lines end in "\n".
struct MinisignSignature {
  std::string untrusted_comment;  // without its "untrusted comment: " prefix
  bool prehashed = true;          // "ED"
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;  // without its "trusted comment: " prefix
  std::array<uint8_t, 64> global_signature{};
};

// Reads the file's text; fails with a text saying which part is malformed.
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// The file's text, four lines.
std::string minisign_signature_text(const MinisignSignature& signature);

// The key id as minisign shows it: 16 upper-case hex digits, the 8 bytes
// read as a little-endian number.
std::string key_id_text(const std::array<uint8_t, 8>& key_id);

// Checks a file fed in pieces, so the prehash runs while it downloads.
class MinisignVerifier {
 public:
  explicit MinisignVerifier(MinisignSignature signature);
  // Hashes the next piece ("ED"), or keeps it for the final check ("Ed").
  void update(std::string_view piece);
  // In order: the key id is the key's, the signature covers the file, the
  // global signature covers signature and trusted comment. Call once.
  Status finish(const config::MinisignPublicKey& key);

 private:
  MinisignSignature signature_;
  crypto_generichash_state hash_;
  std::string whole_;  // "Ed" only
};

// MinisignVerifier over the whole of `file`.
Status verify_minisign(const config::MinisignPublicKey& key, const MinisignSignature& signature,
                       std::string_view file);

}  // namespace keldra::net
