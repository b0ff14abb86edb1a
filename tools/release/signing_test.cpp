/*
 * Tests that the public-key file decodes to the same key id and key in the updater's minisign
 * decoder, and that secret-key files, plain or scrypt-encrypted, read back only with their
 * password.
 */
#include "tools/release/signing.h"

#include <gtest/gtest.h>

#include "base/test_util.h"

namespace keldra::release {
namespace {

// Cheap scrypt settings: the tests check the format, not the cost.
constexpr KdfLimits kFast{crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_INTERACTIVE};

TEST(Signing, PublicKeyFileIsWhatTheUpdaterDecodes) {
  const KeyPair keys = generate_key_pair();
  const std::string text = config::encode_base64(public_key_file(keys));
  // 152 Base64 characters are 38 groups of four, so the public-key file text is 112 to 114 bytes
  // long.
  EXPECT_EQ(text.size(), 152u);
  Result<config::MinisignPublicKey> key = config::decode_minisign_public_key(text);
  ASSERT_OK(key);
  EXPECT_EQ(key->comment, "minisign public key " + net::key_id_text(keys.key_id));
  EXPECT_EQ(key->key_id, keys.key_id);
  EXPECT_EQ(key->key, keys.public_key);
}

TEST(Signing, SecretKeyFilesReadBackOnlyWithTheirPassword) {
  const KeyPair keys = generate_key_pair();
  // The empty password takes the plain path and the other takes the scrypt path; both must give
  // back all three fields.
  for (const char* password : {"", "correct horse"}) {
    const std::string file = secret_key_file(keys, password, kFast);
    Result<KeyPair> back = read_secret_key_file(file, password);
    ASSERT_OK(back);
    EXPECT_EQ(back->key_id, keys.key_id);
    EXPECT_EQ(back->secret_key, keys.secret_key);
    EXPECT_EQ(back->public_key, keys.public_key);
  }
  const std::string encrypted = secret_key_file(keys, "correct horse", kFast);
  // A missing password and a wrong one must give different errors.
  EXPECT_EQ(read_secret_key_file(encrypted, "").error(), "the secret key is encrypted: a password is needed");
  EXPECT_EQ(read_secret_key_file(encrypted, "wrong").error(),
            "wrong password for the secret key (or a damaged key file)");
  // A body line of only three bytes must fail rather than yield a key.
  EXPECT_FALSE(read_secret_key_file("untrusted comment: x\nAAAA\n", "").ok());
}

}  // namespace
}  // namespace keldra::release
