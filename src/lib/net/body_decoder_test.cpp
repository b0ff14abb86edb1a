#include "lib/net/body_decoder.h"

#include <gtest/gtest.h>

#include "base/test_util.h"
#include "lib/net/test_server.h"

namespace keldra::net {
namespace {

// Varied text and then a long run of zeros: a few KiB once compressed.
std::string sample_body() {
  std::string body;
  for (int i = 0; body.size() < 512 * 1024; ++i) body += "line " + std::to_string(i * 7919 % 100003) + "\n";
  return body + std::string(3 * kMiB, '\0');
}

// A reader with no room for the whole body: it takes what fits in `room`
// and leaves the rest for later; its room grows only when it asks for more.
// The raw bytes come as libcurl hands them: network reads, and a paused
// write offered again from its start, cut otherwise.
TEST(BodyDecoderTest, DecodesNoFurtherThanTheReaderTakes) {
  const std::string body = sample_body();
  struct Case {
    const char* encoding;
    std::string raw;
  } cases[] = {
      {"", body},
      {"gzip", testing::gzip(body)},
      {"x-gzip", testing::gzip(body)},
      {"deflate", testing::deflate(body)},
      {"Deflate", testing::bare_deflate(body)},
      {"identity, GZIP", testing::gzip(body)},
  };
  for (const Case& c : cases) {
    Result<std::unique_ptr<BodyDecoder>> made = BodyDecoder::make(c.encoding);
    ASSERT_OK(made) << c.encoding;
    BodyDecoder& decoder = **made;
    std::string taken;
    uint64_t room = 0;
    const ChunkHandler take = [&](std::string_view piece) {
      if (taken.size() + piece.size() > room) return Take::kLater;
      taken += piece;
      return Take::kTaken;
    };
    size_t offered = 0;  // raw bytes the decoder accepted
    int cut = 0;
    uint64_t most_ahead = 0;
    while (offered < c.raw.size()) {
      const size_t size = ++cut % 3 == 0 ? 5000 : 16384;
      const Take t = decoder.feed(std::string_view(c.raw).substr(offered, size), take);
      ASSERT_NE(t, Take::kStop) << c.encoding;
      most_ahead = std::max(most_ahead, decoder.decoded_bytes() - taken.size());
      if (t == Take::kTaken) offered = std::min(c.raw.size(), offered + size);
      if (t == Take::kLater) room += 100 * 1024;
    }
    EXPECT_TRUE(taken == body) << c.encoding << ": " << taken.size() << " bytes";
    EXPECT_EQ(decoder.decoded_bytes(), body.size()) << c.encoding;
    EXPECT_LE(most_ahead, BodyDecoder::kPieceBytes) << c.encoding;
  }
}

TEST(BodyDecoderTest, CodingsNotReadAndBrokenDataFailWithAText) {
  for (const char* encoding : {"br", "zstd", "gzip, gzip", "compress"}) {
    Result<std::unique_ptr<BodyDecoder>> made = BodyDecoder::make(encoding);
    ASSERT_FALSE(made.ok()) << encoding;
    EXPECT_EQ(made.error(), "the answer is encoded as \"" + std::string(encoding) +
                                "\", which the program does not read");
  }
  const std::string whole = testing::gzip(sample_body());
  for (const std::string& raw : {std::string("plain text, not gzip"), whole.substr(0, 10) + "garbage here"}) {
    Result<std::unique_ptr<BodyDecoder>> made = BodyDecoder::make("gzip");
    ASSERT_OK(made);
    const Take t = (*made)->feed(raw, [](std::string_view) { return Take::kTaken; });
    EXPECT_EQ(t, Take::kStop);
    ASSERT_TRUE((*made)->failure().has_value());
    EXPECT_NE((*made)->failure()->find("the answer's gzip data is broken: "), std::string::npos)
        << *(*made)->failure();
  }
}

}  // namespace
}  // namespace keldra::net
