#include "lib/config/minisign_key.h"

#include <gtest/gtest.h>

#include "base/test_util.h"
#include "lib/config/built_in.h"

namespace keldra::config {
namespace {

// Base64 of a text, for building key files in the tests.
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[v >> s & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::string key_line(std::string_view algorithm = "Ed", size_t extra = 0) {
  std::string raw(algorithm);
  for (int i = 0; i < 8; ++i) raw += static_cast<char>(0x10 + i);  // key id
  for (int i = 0; i < 32; ++i) raw += static_cast<char>(0xa0 + i);  // key
  raw += std::string(extra, 'x');
  return base64(raw);
}

TEST(MinisignKey, TheBuiltInKeyIsAMinisignPublicKey) {
  const std::string& text = built_in_app_config().updater.pubkey;
  EXPECT_EQ(text.size(), 152u);
  Result<std::string> file = decode_base64(text);
  ASSERT_TRUE(file.ok());
  ASSERT_EQ(file->size(), 113u);
  const size_t newline = file->find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_TRUE(file->starts_with("untrusted comment: minisign public key "));
  Result<std::string> line = decode_base64(file->substr(newline + 1, file->size() - newline - 2));
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(line->size(), 42u);
  EXPECT_TRUE(line->starts_with("Ed"));
  EXPECT_TRUE(decode_minisign_public_key(text).ok());
}

TEST(MinisignKey, DecodesIdAndKey) {
  Result<MinisignPublicKey> key =
      decode_minisign_public_key(base64("untrusted comment: test key\n" + key_line() + "\n"));
  ASSERT_OK(key);
  EXPECT_EQ(key->comment, "test key");
  EXPECT_EQ(key->key_id[0], 0x10);
  EXPECT_EQ(key->key_id[7], 0x17);
  EXPECT_EQ(key->key[0], 0xa0);
  EXPECT_EQ(key->key[31], 0xbf);
}

TEST(MinisignKey, RefusesMalformedKeys) {
  const std::string good_line = key_line();
  const std::string cases[] = {
      "",
      "not base64!",
      base64("untrusted comment: x\n" + good_line + "\n").substr(4),  // cut
      base64("untrusted comment: x\n" + good_line + "\n") + "\n",     // white space
      base64("trusted comment: x\n" + good_line + "\n"),
      base64("untrusted comment: x\n" + good_line),                    // no final line break
      base64("untrusted comment: x\n" + good_line + "\nextra\n"),
      base64("untrusted comment: x\n" + key_line("ED") + "\n"),      // not the key algorithm
      base64("untrusted comment: x\n" + key_line("Ed", 3) + "\n"),   // wrong length
      base64("untrusted comment: x\n*" + good_line.substr(1) + "\n"),
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(decode_minisign_public_key(text).ok()) << text;
  }
}

}  // namespace
}  // namespace keldra::config
