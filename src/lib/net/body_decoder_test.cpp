#include "lib/net/body_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

// Whether the body came whole is known only when the transfer ends: a stream
// cut short fails then, while gzip's several members make one body.
TEST(BodyDecoderTest, ABodyCutShortFailsAndEveryGzipMemberIsRead) {
  const std::string body = sample_body().substr(0, 256 * 1024);
  const std::string packed = testing::gzip(body);
  const std::string first = testing::gzip("first member\n");
  const std::string cut_fails = "data ends before its stream does: the body was cut short";
  struct Case {
    const char* name;
    const char* encoding;
    std::string raw;
    std::string body;     // what the reader gets
    std::string failure;  // of finish(), "" when whole
  } cases[] = {
      {"whole gzip", "gzip", packed, body, ""},
      {"gzip cut in half", "gzip", packed.substr(0, packed.size() / 2), "", "the answer's gzip " + cut_fails},
      {"gzip without its trailer", "gzip", packed.substr(0, packed.size() - 8), body,
       "the answer's gzip " + cut_fails},
      {"deflate cut short", "deflate", testing::deflate(body).substr(0, 1000), "",
       "the answer's deflate " + cut_fails},
      {"bare deflate cut short", "deflate", testing::bare_deflate(body).substr(0, 1000), "",
       "the answer's deflate " + cut_fails},
      {"two gzip members", "gzip", first + packed, "first member\n" + body, ""},
      {"second gzip member cut short", "gzip", first + packed.substr(0, 500), "",
       "the answer's gzip " + cut_fails},
      {"no body at all", "gzip", "", "", ""},
  };
  for (const Case& c : cases) {
    Result<std::unique_ptr<BodyDecoder>> made = BodyDecoder::make(c.encoding);
    ASSERT_OK(made) << c.name;
    std::string taken;
    // In network-sized reads, so a member may end inside one.
    for (size_t at = 0; at < c.raw.size(); at += 7000) {
      ASSERT_EQ((*made)->feed(std::string_view(c.raw).substr(at, 7000),
                              [&](std::string_view piece) {
                                taken += piece;
                                return Take::kTaken;
                              }),
                Take::kTaken)
          << c.name << ": " << (*made)->failure().value_or("");
    }
    const Status whole = (*made)->finish();
    EXPECT_EQ(whole.ok() ? "" : whole.error(), c.failure) << c.name;
    if (!c.body.empty()) {
      EXPECT_TRUE(taken == c.body) << c.name << ": " << taken.size() << " bytes";
    }
  }
}

// What a decoder makes of a body fed in writes of the given sizes (the rest
// in one last write), taking every piece.
struct Decoded {
  std::string body;
  std::string failure;  // of a write, else of finish(); "" when whole
  bool operator==(const Decoded&) const = default;
};

Decoded decode_in_writes(const char* encoding, std::string_view raw, const std::vector<size_t>& writes) {
  Result<std::unique_ptr<BodyDecoder>> made = BodyDecoder::make(encoding);
  if (!made.ok()) return {"", made.error()};
  BodyDecoder& decoder = **made;
  Decoded out;
  const ChunkHandler take = [&](std::string_view piece) {
    out.body += piece;
    return Take::kTaken;
  };
  size_t at = 0;
  for (size_t i = 0; at < raw.size(); ++i) {
    const size_t size = i < writes.size() ? writes[i] : raw.size() - at;
    if (decoder.feed(raw.substr(at, size), take) == Take::kStop) {
      out.failure = decoder.failure().value_or("stopped");
      return out;
    }
    at += size;
  }
  const Status whole = decoder.finish();
  if (!whole.ok()) out.failure = whole.error();
  return out;
}

// However the network splits a body, it decodes as it does whole: in 1-byte
// writes, at a split after each of its first bytes, and at splits around
// each raw byte that takes the decoded body over a piece's boundary.
TEST(BodyDecoderTest, ABodyDecodesAlikeHoweverItIsSplit) {
  const std::string text = sample_body().substr(0, 200 * 1024);
  struct Case {
    const char* encoding;
    std::string raw;
    std::optional<std::string> body;  // when whole
  };
  std::vector<Case> cases = {
      {"gzip", testing::gzip(text), text},
      {"deflate", testing::deflate(text), text},
      {"deflate", testing::bare_deflate(text), text},
      {"", text.substr(0, 40000), text.substr(0, 40000)},
      {"gzip", testing::gzip("first member\n") + testing::gzip(text), "first member\n" + text},
      {"gzip", testing::gzip(text).substr(0, 3000), std::nullopt},
      {"deflate", testing::bare_deflate(text).substr(0, 3000), std::nullopt},
      {"gzip", testing::gzip(text) + "trailing bytes", std::nullopt},
      {"deflate", testing::deflate("a body", "a dictionary the program never has"), std::nullopt},
      {"deflate", "not deflate at all", std::nullopt},
  };
  // Bodies whose decoded end falls at, just before and just after a piece's
  // boundary, in every form; and padded ones, whose last few raw bytes make
  // several pieces.
  std::vector<std::string> bodies;
  for (size_t pieces : {1, 2, 3})
    for (int off : {-1, 0, 1}) bodies.push_back(text.substr(0, pieces * BodyDecoder::kPieceBytes + off));
  for (size_t padding : {33000, 40000, 70001}) {
    bodies.push_back(std::string(padding, '\0'));
    bodies.push_back(text.substr(0, 1500) + std::string(padding, ' '));
  }
  for (const std::string& body : bodies) {
    cases.push_back({"gzip", testing::gzip(body), body});
    cases.push_back({"deflate", testing::deflate(body), body});
    cases.push_back({"deflate", testing::bare_deflate(body), body});
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::to_string(k) + ": " + c.encoding + ", " + std::to_string(c.raw.size()) + " bytes");
    const Decoded whole = decode_in_writes(c.encoding, c.raw, {});
    if (c.body) {
      EXPECT_EQ(whole.failure, "");
      EXPECT_TRUE(whole.body == *c.body) << whole.body.size() << " bytes";
    } else {
      EXPECT_NE(whole.failure, "");
    }

    const std::vector<size_t> bytes(c.raw.size(), 1);
    EXPECT_TRUE(decode_in_writes(c.encoding, c.raw, bytes) == whole) << "in 1-byte writes";

    // The raw offsets that take the decoded body over each boundary.
    std::vector<size_t> splits;
    for (size_t first = 1; first <= std::min<size_t>(64, c.raw.size()); ++first) splits.push_back(first);
    {
      Decoded by_byte;
      size_t boundary = BodyDecoder::kPieceBytes;
      Result<std::unique_ptr<BodyDecoder>> made = BodyDecoder::make(c.encoding);
      ASSERT_OK(made);
      for (size_t at = 0; at < c.raw.size(); ++at) {
        if ((*made)->feed(std::string_view(c.raw).substr(at, 1), [&](std::string_view piece) {
              by_byte.body += piece;
              return Take::kTaken;
            }) == Take::kStop)
          break;
        for (; by_byte.body.size() >= boundary; boundary += BodyDecoder::kPieceBytes)
          for (size_t near = at > 2 ? at - 2 : 0; near <= at + 2; ++near) splits.push_back(near);
      }
    }
    for (size_t split : splits) {
      if (split == 0 || split >= c.raw.size()) continue;
      EXPECT_TRUE(decode_in_writes(c.encoding, c.raw, {split}) == whole) << "split after " << split;
    }
  }
}

TEST(BodyDecoderTest, DeflateWithAPresetDictionaryFailsNamingIt) {
  Result<std::unique_ptr<BodyDecoder>> made = BodyDecoder::make("deflate");
  ASSERT_OK(made);
  const std::string raw = testing::deflate("a body", "a dictionary the program never has");
  EXPECT_EQ((*made)->feed(raw, [](std::string_view) { return Take::kTaken; }), Take::kStop);
  EXPECT_EQ((*made)->failure().value_or(""),
            "the answer's deflate data needs a preset dictionary, which the program does not have");
}

}  // namespace
}  // namespace keldra::net
