/*
 * Builds and reads minisign-format Ed25519 key files and makes minisign signatures with libsodium.
 * generate_key_pair yields a KeyPair that public_key_file and secret_key_file serialise, and
 * read_secret_key_file reverses secret_key_file by applying the same scrypt XOR stream and
 * checking a BLAKE2b checksum to catch a wrong password. The functions that call libsodium first
 * call init. Buffers holding secret bytes are wiped with sodium_memzero before the function
 * returns.
 */
#include "tools/release/signing.h"

#include <algorithm>
#include <cstdlib>

#include "lib/config/minisign_key.h"

namespace keldra::release {
namespace {

// The secret-key file's bytes, as minisign lays them out.
constexpr size_t kSaltSize = crypto_pwhash_scryptsalsa208sha256_SALTBYTES;  // 32
// The secret part starts at offset 6 + 32 + 16 = 54, so the checksum sits at 54 + 72 = 126.
constexpr size_t kSecretPart = 8 + 64 + 32;  // key id, secret key, checksum: the encrypted part
// Three 2-byte tags, 32 bytes of salt, 16 of limits and 104 of secret part give 158 bytes, the
// only decoded length read_secret_key_file accepts.
constexpr size_t kFileSize = 2 + 2 + 2 + kSaltSize + 8 + 8 + kSecretPart;

void init() {
  if (sodium_init() < 0) abort();  // libsodium cannot run on this machine at all
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Least significant byte first, so 0x0102 stores 0x02 and then 0x01.
void store_le64(uint8_t* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t load_le64(const uint8_t* in) {
  uint64_t v = 0;
  // Walks from the last byte down so the first byte ends up lowest, undoing store_le64.
  for (int i = 7; i >= 0; --i) v = v << 8 | in[i];
  return v;
}

// BLAKE2b-256 over algorithm, key id and secret key.
std::array<uint8_t, 32> checksum(const KeyPair& keys) {
  std::array<uint8_t, 32> out;
  crypto_generichash_state state;
  // Unkeyed, with a 32-byte output.
  crypto_generichash_init(&state, nullptr, 0, out.size());
  crypto_generichash_update(&state, bytes("Ed"), 2);
  crypto_generichash_update(&state, keys.key_id.data(), keys.key_id.size());
  crypto_generichash_update(&state, keys.secret_key.data(), keys.secret_key.size());
  crypto_generichash_final(&state, out.data(), out.size());
  return out;
}

// XORs the secret part with the scrypt stream of `password`.
bool apply_password(uint8_t* secret_part, std::string_view password, const uint8_t* salt,
                    unsigned long long opslimit, size_t memlimit) {
  uint8_t stream[kSecretPart];
  if (crypto_pwhash_scryptsalsa208sha256(stream, sizeof stream, password.data(), password.size(), salt,
                                         opslimit, memlimit) != 0) {
    return false;
  }
  for (size_t i = 0; i < kSecretPart; ++i) secret_part[i] ^= stream[i];
  sodium_memzero(stream, sizeof stream);
  return true;
}

std::string text_of(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace

KeyPair generate_key_pair() {
  init();
  KeyPair keys;
  // The 8-byte key id is random, not derived from the key.
  randombytes_buf(keys.key_id.data(), keys.key_id.size());
  // libsodium's 64-byte secret key ends with the 32-byte public key, which read_secret_key_file
  // relies on.
  crypto_sign_keypair(keys.public_key.data(), keys.secret_key.data());
  return keys;
}

std::string public_key_file(const KeyPair& keys) {
  // 2 + 8 + 32 = 42 bytes before base64.
  const std::string line = "Ed" + text_of(keys.key_id.data(), 8) + text_of(keys.public_key.data(), 32);
  return "untrusted comment: minisign public key " + net::key_id_text(keys.key_id) + "\n" +
         config::encode_base64(line) + "\n";
}

std::string secret_key_file(const KeyPair& keys, std::string_view password, KdfLimits limits) {
  init();
  // Zero-filled, so a plain key keeps two zero bytes as its KDF tag, which read_secret_key_file
  // takes to mean unencrypted.
  uint8_t file[kFileSize] = {};
  uint8_t* at = file;
  const bool encrypted = !password.empty();
  std::copy_n("Ed", 2, at);
  if (encrypted) std::copy_n("Sc", 2, at + 2);
  std::copy_n("B2", 2, at + 4);
  at += 6;
  uint8_t* salt = at;
  // Salt and limits are stored even for a plain key, though only an encrypted key uses them.
  randombytes_buf(salt, kSaltSize);
  at += kSaltSize;
  store_le64(at, limits.opslimit);
  store_le64(at + 8, limits.memlimit);
  at += 16;
  uint8_t* secret_part = at;
  std::copy(keys.key_id.begin(), keys.key_id.end(), at);
  std::copy(keys.secret_key.begin(), keys.secret_key.end(), at + 8);
  // The checksum is computed over the plaintext key and placed inside the secret part, so for an
  // encrypted key it is encrypted along with it.
  const std::array<uint8_t, 32> sum = checksum(keys);
  std::copy(sum.begin(), sum.end(), at + 72);
  if (encrypted && !apply_password(secret_part, password, salt, limits.opslimit, limits.memlimit)) {
    abort();  // only when out of memory for the chosen limits
  }
  const std::string text = std::string("untrusted comment: minisign ") + (encrypted ? "encrypted " : "") +
                           "secret key\n" + config::encode_base64(text_of(file, sizeof file)) + "\n";
  sodium_memzero(file, sizeof file);
  return text;
}

Result<KeyPair> read_secret_key_file(std::string_view text, std::string_view password) {
  init();
  const size_t newline = text.find('\n');
  if (!text.starts_with("untrusted comment: ") || newline == std::string_view::npos) {
    return Error{"the secret key file has no untrusted comment line"};
  }
  // Only the text after the first newline is decoded; trailing CR and LF are trimmed so either
  // line ending works.
  std::string_view line = text.substr(newline + 1);
  while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
  Result<std::string> decoded = config::decode_base64(line);
  if (!decoded || decoded->size() != kFileSize || !decoded->starts_with("Ed") ||
      decoded->substr(4, 2) != "B2") {
    return Error{"the secret key file is not a minisign Ed25519 secret key"};
  }
  uint8_t file[kFileSize];
  std::copy(decoded->begin(), decoded->end(), file);
  // The decoded string holds the secret part, so it is wiped once copied into the local buffer.
  sodium_memzero(decoded->data(), decoded->size());
  const uint8_t* salt = file + 6;
  uint8_t* secret_part = file + 6 + kSaltSize + 16;
  const std::string_view kdf(reinterpret_cast<const char*>(file + 2), 2);
  if (kdf == "Sc") {
    if (password.empty()) return Error{"the secret key is encrypted: a password is needed"};
    if (!apply_password(secret_part, password, salt, load_le64(file + 6 + kSaltSize),
                        static_cast<size_t>(load_le64(file + 6 + kSaltSize + 8)))) {
      return Error{"the secret key could not be decrypted (out of memory)"};
    }
  } else if (kdf != std::string_view("\0\0", 2)) {
    return Error{"the secret key file uses an unknown key derivation"};
  }
  KeyPair keys;
  std::copy_n(secret_part, 8, keys.key_id.begin());
  std::copy_n(secret_part + 8, 64, keys.secret_key.begin());
  // The public key is taken from the upper half of the secret key, not stored separately in the
  // file.
  std::copy_n(keys.secret_key.begin() + 32, 32, keys.public_key.begin());
  // minisign leaves a plain key's checksum as zeros: nothing to compare then.
  const std::array<uint8_t, 32> sum = checksum(keys), none{};
  // An all-zero checksum is skipped only for unencrypted keys. An encrypted key must match, so a
  // wrong password, which decrypts to different bytes, fails here instead of yielding an unusable
  // key.
  const bool unrecorded = kdf != "Sc" && std::equal(none.begin(), none.end(), secret_part + 72);
  const bool intact = unrecorded || sodium_memcmp(sum.data(), secret_part + 72, sum.size()) == 0;
  sodium_memzero(file, sizeof file);
  if (!intact) return Error{"wrong password for the secret key (or a damaged key file)"};
  return keys;
}

net::MinisignSignature sign_file(const KeyPair& keys, std::string_view file, std::string_view trusted_comment,
                                 bool prehashed) {
  init();
  net::MinisignSignature sig;
  sig.untrusted_comment = "signature from minisign secret key";
  sig.prehashed = prehashed;
  sig.key_id = keys.key_id;
  sig.trusted_comment = trusted_comment;
  unsigned char digest[crypto_generichash_BYTES_MAX];
  std::string_view message = file;
  // When prehashed, the 64-byte BLAKE2b digest of the file (crypto_generichash_BYTES_MAX) is
  // signed in place of the file itself.
  if (prehashed) {
    crypto_generichash(digest, sizeof digest, bytes(file), file.size(), nullptr, 0);
    message = std::string_view(reinterpret_cast<const char*>(digest), sizeof digest);
  }
  crypto_sign_detached(sig.signature.data(), nullptr, bytes(message), message.size(), keys.secret_key.data());
  // The global signature covers the 64-byte file signature followed by the trusted comment,
  // binding that comment to this one signature.
  std::string signed_comment = text_of(sig.signature.data(), 64) + std::string(trusted_comment);
  crypto_sign_detached(sig.global_signature.data(), nullptr, bytes(signed_comment), signed_comment.size(),
                       keys.secret_key.data());
  return sig;
}

}  // namespace keldra::release
