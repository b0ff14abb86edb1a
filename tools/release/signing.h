#pragma once
// Release signing in minisign's formats, so a release needs no outside tool:
// key pairs, the secret-key file (scrypt-encrypted or plain) and signatures.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/net/minisign.h"

namespace keldra::release {

struct KeyPair {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> public_key{};
  std::array<uint8_t, 64> secret_key{};  // libsodium's: seed, then public key
};

// A new key pair with a random key id.
KeyPair generate_key_pair();

// The public-key file: "untrusted comment: minisign public key <ID>\n" and
// the Base64 of "Ed", key id and key. Its Base64 is the updater's pubkey.
std::string public_key_file(const KeyPair& keys);

// The cost of the scrypt key derivation that encrypts a secret-key file.
struct KdfLimits {
  unsigned long long opslimit = crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE;
  size_t memlimit = crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE;
};

// The secret-key file in minisign's format, encrypted with `password` when
// it is not empty, else stored plain.
std::string secret_key_file(const KeyPair& keys, std::string_view password, KdfLimits limits = {});

// Reads a secret-key file written by secret_key_file or by minisign. Fails
// on a malformed file or a wrong password (the checksum does not match).
Result<KeyPair> read_secret_key_file(std::string_view text, std::string_view password);

// Signs `file`: prehashed ("ED", BLAKE2b-512) unless `prehashed` is false
// (the legacy "Ed"), with the global signature over `trusted_comment`.
net::MinisignSignature sign_file(const KeyPair& keys, std::string_view file, std::string_view trusted_comment,
                                 bool prehashed = true);

}  // namespace keldra::release
