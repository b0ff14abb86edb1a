/*
 * Tests the minisign code against signatures made by the release signing tools. Each test makes a
 * fresh key pair. For both algorithms, the signature text must parse back to the same fields,
 * rewrite byte for byte, and verify whole or in 4096-byte pieces. Any single change to the file,
 * the signature fields or the key must fail with the message for the check it breaks. Each
 * malformed file must be rejected with its own exact message.
 */
#include "lib/net/minisign.h"

#include <gtest/gtest.h>

#include "base/test_util.h"
#include "tools/release/signing.h"

namespace keldra::net {
namespace {

// The public key goes through its file encoding and decode_minisign_public_key, so the checks use
// the key in the decoded form the updater reads.
config::MinisignPublicKey public_key(const release::KeyPair& keys) {
  Result<config::MinisignPublicKey> key =
      config::decode_minisign_public_key(config::encode_base64(release::public_key_file(keys)));
  EXPECT_OK(key);
  return *key;
}

// 10 + 17 + 100000 = 100027 bytes. At 4096 bytes a piece the verifier gets 25 updates, the last
// one 100027 - 24*4096 = 1723 bytes long.
const std::string kFile = "#!/bin/sh\necho new program\n" + std::string(100000, 'p');

TEST(Minisign, SignedFilesVerifyThroughTheirFileText) {
  const release::KeyPair keys = release::generate_key_pair();
  // true signs a BLAKE2b prehash ("ED"), false signs the raw file ("Ed"). Both must survive the
  // round trip and verify.
  for (bool prehashed : {true, false}) {
    const MinisignSignature sig = release::sign_file(keys, kFile, "timestamp:1\tfile:keldra", prehashed);
    const std::string text = minisign_signature_text(sig);
    EXPECT_TRUE(text.starts_with("untrusted comment: signature from minisign secret key\n"));
    Result<MinisignSignature> parsed = parse_minisign_signature(text);
    ASSERT_OK(parsed);
    EXPECT_EQ(parsed->prehashed, prehashed);
    EXPECT_EQ(parsed->trusted_comment, "timestamp:1\tfile:keldra");
    // Rewriting the parsed fields must give the exact same text, so parse and write are inverses.
    EXPECT_EQ(minisign_signature_text(*parsed), text);
    EXPECT_TRUE(verify_minisign(public_key(keys), *parsed, kFile).ok());

    MinisignVerifier pieces(*parsed);  // fed as a download would be
    // substr clamps at the end of the file, so the final piece is shorter and no byte is fed
    // twice.
    for (size_t at = 0; at < kFile.size(); at += 4096)
      pieces.update(std::string_view(kFile).substr(at, 4096));
    EXPECT_TRUE(pieces.finish(public_key(keys)).ok());
  }
}

TEST(Minisign, AnyChangeFailsTheCheck) {
  const release::KeyPair keys = release::generate_key_pair();
  const release::KeyPair other = release::generate_key_pair();
  const MinisignSignature good = release::sign_file(keys, kFile, "timestamp:1\tfile:keldra");
  // Each case applies one change and names the error that must come first. Errors are compared by
  // prefix because the key id message goes on with both ids.
  struct Case {
    const char* what;
    std::function<void(MinisignSignature&, std::string&, config::MinisignPublicKey&)> change;
    const char* error;
  } cases[] = {
      {"a byte of the file", [](auto&, std::string& file, auto&) { file[500] ^= 1; },
       "the update's signature does not match the downloaded file"},
      {"a byte of the signature", [](MinisignSignature& s, auto&, auto&) { s.signature[10] ^= 1; },
       "the update's signature does not match the downloaded file"},
      {"the trusted comment", [](MinisignSignature& s, auto&, auto&) { s.trusted_comment[0] ^= 1; },
       "the update's trusted comment signature is not valid"},
      {"the global signature", [](MinisignSignature& s, auto&, auto&) { s.global_signature[0] ^= 1; },
       "the update's trusted comment signature is not valid"},
      {"the key id", [](MinisignSignature& s, auto&, auto&) { s.key_id[0] ^= 1; },
       "the update is signed with another key"},
      {"another key with the same id",
       [&](auto&, auto&, config::MinisignPublicKey& k) { k.key = public_key(other).key; },
       "the update's signature does not match the downloaded file"},
  };
  // Fresh copies of the good signature, the file and the key for each case, so only that case's
  // change is in force.
  for (const Case& c : cases) {
    MinisignSignature sig = good;
    std::string file = kFile;
    config::MinisignPublicKey key = public_key(keys);
    // The last case swaps only the key bytes, so the key ids still match and the check fails on
    // the file signature instead.
    c.change(sig, file, key);
    Status s = verify_minisign(key, sig, file);
    ASSERT_FALSE(s.ok()) << c.what;
    EXPECT_TRUE(s.error().starts_with(c.error)) << c.what << ": " << s.error();
  }
}

TEST(Minisign, MalformedSignatureFiles) {
  const std::string good =
      minisign_signature_text(release::sign_file(release::generate_key_pair(), "x", "t"));
  // Splits the good text into its four lines without "\n". This assumes the writer's exact
  // four-line layout.
  std::string lines[4];
  size_t at = 0;
  for (std::string& line : lines) {
    const size_t end = good.find('\n', at);
    line = good.substr(at, end - at);
    at = end + 1;
  }
  const auto join = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) out += p + "\n";
    return out;
  };
  // Keeps the decoded line at 74 bytes while changing the second algorithm byte. The parse
  // therefore passes the size check and fails on the algorithm.
  std::string other_algorithm = *config::decode_base64(lines[1]);
  other_algorithm[1] = 'x';
  // The empty text has zero lines. "!!" is not Base64. Dropping four Base64 characters leaves 71
  // bytes instead of 74. The signature line in the fourth place decodes to 74 bytes where 64 are
  // expected.
  const std::pair<std::string, const char*> cases[] = {
      {"", "the signature is not a minisign signature file"},
      {join({lines[0], lines[1], lines[2]}), "the signature is not a minisign signature file"},
      {join({"comment", lines[1], lines[2], lines[3]}), "the signature has no untrusted comment line"},
      {join({lines[0], lines[1], "comment", lines[3]}), "the signature has no trusted comment line"},
      {join({lines[0], "!!", lines[2], lines[3]}), "the signature line is malformed"},
      {join({lines[0], lines[1].substr(4), lines[2], lines[3]}), "the signature line is malformed"},
      {join({lines[0], config::encode_base64(other_algorithm), lines[2], lines[3]}),
       "the signature algorithm is not supported"},
      {join({lines[0], lines[1], lines[2], lines[1]}), "the trusted comment signature line is malformed"},
  };
  for (const auto& [text, error] : cases) {
    Result<MinisignSignature> sig = parse_minisign_signature(text);
    ASSERT_FALSE(sig.ok()) << text;
    // Exact equality here, since no parse message carries variable text.
    EXPECT_EQ(sig.error(), error) << text;
  }
}

}  // namespace
}  // namespace keldra::net
