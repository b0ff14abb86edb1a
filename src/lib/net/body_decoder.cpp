#include "lib/net/body_decoder.h"

#include <algorithm>
#include <vector>

#include "base/text.h"

namespace keldra::net {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

Result<std::unique_ptr<BodyDecoder>> BodyDecoder::make(std::string_view content_encoding) {
  std::vector<std::string> codings;
  for (std::string_view rest = content_encoding; !rest.empty();) {
    const size_t comma = rest.find(',');
    const std::string coding = ascii_lower(trim(rest.substr(0, comma)));
    if (!coding.empty() && coding != "identity") codings.push_back(coding);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  Coding coding = Coding::kIdentity;
  if (codings.size() == 1 && (codings[0] == "gzip" || codings[0] == "x-gzip")) coding = Coding::kGzip;
  if (codings.size() == 1 && codings[0] == "deflate") coding = Coding::kDeflate;
  if (!codings.empty() && coding == Coding::kIdentity) {
    return Error{"the answer is encoded as \"" + std::string(trim(content_encoding)) +
                 "\", which the program does not read"};
  }
  return std::unique_ptr<BodyDecoder>(new BodyDecoder(coding));
}

BodyDecoder::~BodyDecoder() {
  if (zlib_) inflateEnd(zlib_.get());
}

size_t BodyDecoder::decode(std::string_view raw, std::string_view* piece) {
  *piece = {};
  if (coding_ == Coding::kIdentity) {
    *piece = raw.substr(0, kPieceBytes);
    return piece->size();
  }
  if (raw.empty()) return 0;
  if (ended_) {
    // A deflate stream is one; what follows it is not the body.
    if (coding_ == Coding::kDeflate) return raw.size();
    // gzip allows several members, one after another: the body is all of them.
    inflateReset(zlib_.get());
    ended_ = false;
  }
  if (!zlib_) {
    zlib_ = std::make_unique<z_stream>();
    // 32: a zlib or a gzip header, whichever it is ("deflate" is zlib's form).
    if (inflateInit2(zlib_.get(), 15 + 32) != Z_OK) {
      zlib_.reset();
      failure_ = "the answer could not be decoded: out of memory";
      return 0;
    }
    out_.resize(kPieceBytes);
  }
  z_stream& z = *zlib_;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(out_.data());
  z.avail_out = static_cast<uInt>(out_.size());
  const bool at_start = z.total_in == 0;
  const int rc = inflate(&z, Z_NO_FLUSH);
  if (rc == Z_DATA_ERROR && coding_ == Coding::kDeflate && at_start && !bare_) {
    // Some servers send "deflate" without zlib's header: read it bare.
    bare_ = true;
    inflateReset2(&z, -15);
    return decode(raw, piece);
  }
  *piece = std::string_view(out_.data(), out_.size() - z.avail_out);
  if (rc == Z_STREAM_END) {
    ended_ = true;
    return coding_ == Coding::kGzip ? raw.size() - z.avail_in : raw.size();
  }
  if (rc == Z_NEED_DICT) {
    failure_ = std::string("the answer's ") + coding_name() +
               " data needs a preset dictionary, which the program does not have";
  } else if (rc != Z_OK && rc != Z_BUF_ERROR) {  // Z_BUF_ERROR: nothing more to do with these bytes
    failure_ = std::string("the answer's ") + coding_name() + " data is broken: " +
               (z.msg ? z.msg : "error " + std::to_string(rc));
  }
  return raw.size() - z.avail_in;
}

Status BodyDecoder::finish() const {
  if (coding_ == Coding::kIdentity || !zlib_ || ended_) return {};
  return Error{std::string("the answer's ") + coding_name() +
               " data ends before its stream does: the body was cut short"};
}

Take BodyDecoder::feed(std::string_view raw, const ChunkHandler& take) {
  if (!later_.empty()) {
    if (const Take t = take(later_); t != Take::kTaken) return t;
    later_.clear();
  }
  // The part of raw that the decoder already has (a paused write comes again).
  const size_t seen = static_cast<size_t>(std::min<uint64_t>(fed_, raw.size()));
  fed_ -= seen;
  size_t used = seen;
  while (true) {
    std::string_view piece;
    const size_t n = decode(raw.substr(used), &piece);
    if (failure_) return Take::kStop;
    used += n;
    if (piece.empty()) {
      if (n == 0 || used == raw.size()) return Take::kTaken;
      continue;
    }
    decoded_ += piece.size();
    const Take t = take(piece);
    if (t == Take::kStop) return t;
    if (t == Take::kLater) {
      later_.assign(piece);
      fed_ += used;
      return t;
    }
  }
}

}  // namespace keldra::net
