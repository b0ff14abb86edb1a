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

namespace {

// Whether a "deflate" body opens with zlib's header (or gzip's, which some
// servers send under that name): two bytes tell, however the body is split.
bool has_zlib_or_gzip_header(unsigned char b0, unsigned char b1) {
  if (b0 == 0x1f && b1 == 0x8b) return true;
  return (b0 & 0x0f) == 8 && (b0 >> 4) <= 7 && ((b0 << 8) | b1) % 31 == 0;
}

}  // namespace

bool BodyDecoder::start(std::string_view raw) {
  zlib_ = std::make_unique<z_stream>();
  bool bare = false;
  if (coding_ == Coding::kDeflate) {
    const auto b0 = static_cast<unsigned char>(head_.empty() ? raw[0] : head_[0]);
    const auto b1 = static_cast<unsigned char>(head_.empty() ? raw[1] : raw[0]);
    bare = !has_zlib_or_gzip_header(b0, b1);
  }
  // 32: a zlib or a gzip header, whichever it is ("deflate" is zlib's form);
  // -15: "deflate" without zlib's header, as some servers send it.
  if (inflateInit2(zlib_.get(), bare ? -15 : 15 + 32) != Z_OK) {
    zlib_.reset();
    failure_ = "the answer could not be decoded: out of memory";
    return false;
  }
  out_.resize(kPieceBytes);
  return true;
}

size_t BodyDecoder::decode(std::string_view raw, std::string_view* piece) {
  *piece = {};
  if (coding_ == Coding::kIdentity) {
    *piece = raw.substr(0, kPieceBytes);
    return piece->size();
  }
  // Output zlib still holds is drained whether or not more input came.
  if (raw.empty() && !pending_) return 0;
  if (ended_) {
    // A deflate stream is one; what follows it is not the body.
    if (coding_ == Coding::kDeflate) return raw.size();
    // gzip allows several members, one after another: the body is all of them.
    inflateReset(zlib_.get());
    ended_ = false;
  }
  if (!zlib_) {
    // A deflate body's form is told by its first two bytes: a lone first
    // byte waits for the second.
    if (coding_ == Coding::kDeflate && head_.size() + raw.size() < 2) {
      head_.append(raw);
      return raw.size();
    }
    if (!start(raw)) return 0;
  }
  z_stream& z = *zlib_;
  z.next_out = reinterpret_cast<Bytef*>(out_.data());
  z.avail_out = static_cast<uInt>(out_.size());
  int rc = Z_OK;
  if (!head_.empty()) {
    // One byte of a header or of a block never makes output.
    z.next_in = reinterpret_cast<Bytef*>(head_.data());
    z.avail_in = static_cast<uInt>(head_.size());
    rc = inflate(&z, Z_NO_FLUSH);
    head_.clear();
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  if (rc == Z_OK || rc == Z_BUF_ERROR) rc = inflate(&z, Z_NO_FLUSH);
  pending_ = z.avail_out == 0;
  *piece = std::string_view(out_.data(), out_.size() - z.avail_out);
  if (rc == Z_STREAM_END) {
    ended_ = true;
    pending_ = false;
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
  if (coding_ == Coding::kIdentity || ended_ || (!zlib_ && head_.empty())) return {};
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
      if (n == 0 || (used == raw.size() && !pending_)) return Take::kTaken;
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
