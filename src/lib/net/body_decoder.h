#pragma once
// An answer's body as its reader takes it. A Content-Encoding the program
// reads (gzip, deflate) is decoded here, one small piece at a time and never
// ahead of the reader: a piece the reader leaves for later is the only
// decoded byte kept, and the compressed rest stays with the transfer. (libcurl
// decodes a whole network read at once and keeps whatever the reader cannot
// take yet: a few KiB on the wire can become gigabytes held outside any
// bound, so its own decoding is off.)

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/net/http_handlers.h"

namespace keldra::net {

// The Accept-Encoding the client sends: what BodyDecoder reads.
inline constexpr const char* kAcceptEncoding = "gzip, deflate";

class BodyDecoder {
 public:
  // The most decoded bytes in one piece (and so left for later at once).
  static constexpr size_t kPieceBytes = 16 * 1024;

  // A decoder for a body sent with this Content-Encoding (the header's
  // values joined by commas; empty or "identity" for none). An encoding the
  // program does not read, or more than one, fails with a text naming it.
  static Result<std::unique_ptr<BodyDecoder>> make(std::string_view content_encoding);
  ~BodyDecoder();
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  // Decodes the next raw body bytes and hands them to `take` in pieces of at
  // most kPieceBytes, in order. Answers kTaken once all of `raw` is decoded
  // and taken; kLater when `take` left a piece for later: the next call must
  // bring the raw bytes from the start of this call's on (as libcurl offers a
  // paused write again, perhaps cut otherwise), and that piece is offered
  // first; kStop when `take` stopped or the bytes cannot be decoded
  // (failure() then says why).
  Take feed(std::string_view raw, const ChunkHandler& take);

  // The transfer has brought the whole body: fails with a text naming the
  // cause when the compressed data ended before its stream did (a cut
  // connection, a missing trailer). A body with no byte at all is empty.
  Status finish() const;

  // Why the body cannot be decoded, once feed() found it broken.
  const std::optional<std::string>& failure() const { return failure_; }
  // Decoded bytes made so far, taken or left for later.
  uint64_t decoded_bytes() const { return decoded_; }

 private:
  enum class Coding { kIdentity, kGzip, kDeflate };
  explicit BodyDecoder(Coding coding) : coding_(coding) {}
  // The next piece decoded from `raw` into out_: how much of raw it used.
  size_t decode(std::string_view raw, std::string_view* piece);
  // Makes the inflater for the body's form; false on a failure.
  bool start(std::string_view raw);
  const char* coding_name() const { return coding_ == Coding::kGzip ? "gzip" : "deflate"; }

  const Coding coding_;
  std::unique_ptr<z_stream> zlib_;  // made with the first compressed byte
  bool ended_ = false;              // the stream (or gzip's last member so far) is complete
  bool pending_ = false;            // the last inflate filled its piece: more output may wait
  std::string head_;                // a deflate body's lone first byte, until the second comes
  std::string out_;
  std::string later_;     // the piece left for later
  uint64_t fed_ = 0;      // raw bytes, from the start of the next call's, already decoded
  uint64_t decoded_ = 0;
  std::optional<std::string> failure_;
};

}  // namespace keldra::net
