/*
 * Reads, writes and checks minisign signature files. parse_minisign_signature splits the text into
 * four lines, decodes the two Base64 lines and cuts the signature line into algorithm, key id and
 * signature; minisign_signature_text writes that same layout back. MinisignVerifier takes the
 * signed file in pieces: for "ED" it feeds each piece into a BLAKE2b-512 hash, and for "Ed" it
 * keeps every byte. finish then checks the key id, the signature over the file and the global
 * signature, in that order, and stops at the first failure. verify_minisign is the one-piece form
 * of the verifier.
 */
#include "lib/net/minisign.h"

#include <algorithm>
#include <vector>

namespace keldra::net {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// libsodium takes unsigned char pointers, so this only reinterprets the view's bytes without
// copying them.
const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The file's lines without their "\n"; each line must end in one (a last
// line without it is accepted, as minisign writes and reads it).
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // Each pass cuts one line and drops one trailing "\r". "a\r\nb" gives ["a", "b"], "a\n\nb" gives
  // ["a", "", "b"], "a\n" gives ["a"] because the loop stops once the text is empty, and "" gives
  // no lines.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  const std::vector<std::string_view> lines = lines_of(file_text);
  // Exactly four lines. One extra trailing "\n" adds an empty fifth line, so the file fails here.
  if (lines.size() != 4) return Error{"the signature is not a minisign signature file"};
  if (!lines[0].starts_with(kUntrusted)) return Error{"the signature has no untrusted comment line"};
  if (!lines[2].starts_with(kTrusted)) return Error{"the signature has no trusted comment line"};
  Result<std::string> line = config::decode_base64(lines[1]);
  // 74 bytes is 2 for the algorithm, 8 for the key id and 64 for the signature, matching the
  // offsets the copies below use.
  if (!line || line->size() != 74) return Error{"the signature line is malformed"};
  Result<std::string> global = config::decode_base64(lines[3]);
  if (!global || global->size() != 64) return Error{"the trusted comment signature line is malformed"};

  MinisignSignature sig;
  const std::string_view algorithm = std::string_view(*line).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return Error{"the signature algorithm is not supported"};
  sig.prehashed = algorithm == "ED";
  sig.untrusted_comment = lines[0].substr(kUntrusted.size());
  sig.trusted_comment = lines[2].substr(kTrusted.size());
  // The key id bytes are stored in file order. key_id_text is what reads them back to front.
  std::copy_n(line->begin() + 2, 8, sig.key_id.begin());
  std::copy_n(line->begin() + 10, 64, sig.signature.begin());
  std::copy_n(global->begin(), 64, sig.global_signature.begin());
  return sig;
}

std::string minisign_signature_text(const MinisignSignature& sig) {
  // The inverse of the parse. Each of the four lines ends in "\n", so parsing this text gives back
  // the same fields.
  std::string line = sig.prehashed ? "ED" : "Ed";
  line.append(sig.key_id.begin(), sig.key_id.end());
  line.append(sig.signature.begin(), sig.signature.end());
  const std::string global(sig.global_signature.begin(), sig.global_signature.end());
  return std::string(kUntrusted) + sig.untrusted_comment + "\n" + config::encode_base64(line) + "\n" +
         std::string(kTrusted) + sig.trusted_comment + "\n" + config::encode_base64(global) + "\n";
}

std::string key_id_text(const std::array<uint8_t, 8>& key_id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // "i-- > 0" counts down from size-1 to 0 without unsigned underflow. Bytes {0x01, 0, 0, 0, 0, 0,
  // 0, 0xAB} give "AB00000000000001": the last byte comes first, high nibble before low.
  for (size_t i = key_id.size(); i-- > 0;) {
    text += kHex[key_id[i] >> 4];
    text += kHex[key_id[i] & 15];
  }
  return text;
}

MinisignVerifier::MinisignVerifier(MinisignSignature signature) : signature_(std::move(signature)) {
  // A negative result means libsodium failed to initialise. 0 and 1 (already initialised) both
  // carry on.
  if (sodium_init() < 0) abort();  // libsodium cannot run on this machine at all
  // Unkeyed BLAKE2b with a 64-byte output. The state is set up even for "Ed", where update never
  // uses it.
  crypto_generichash_init(&hash_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void MinisignVerifier::update(std::string_view piece) {
  if (signature_.prehashed) {
    crypto_generichash_update(&hash_, bytes(piece), piece.size());
  } else {
    // For "Ed", Ed25519 verifies the raw message, so the whole file stays in memory until finish.
    whole_ += piece;
  }
}

Status MinisignVerifier::finish(const config::MinisignPublicKey& key) {
  // Checking the key id first makes a wrong key report both ids instead of a plain signature
  // mismatch.
  if (signature_.key_id != key.key_id) {
    return Error{"the update is signed with another key (key id " + key_id_text(signature_.key_id) +
                 ", expected " + key_id_text(key.key_id) + ")"};
  }
  unsigned char digest[crypto_generichash_BYTES_MAX];
  std::string_view message = whole_;
  if (signature_.prehashed) {
    // For "ED", the 64-byte digest stands in for the file as the signed message. For "Ed", the
    // message stays whole_.
    crypto_generichash_final(&hash_, digest, sizeof digest);
    message = std::string_view(reinterpret_cast<const char*>(digest), sizeof digest);
  }
  if (crypto_sign_verify_detached(signature_.signature.data(), bytes(message), message.size(),
                                  key.key.data()) != 0) {
    return Error{"the update's signature does not match the downloaded file"};
  }
  // The global signature covers the 64 signature bytes followed directly by the trusted comment
  // text, with no separator.
  std::string signed_comment(signature_.signature.begin(), signature_.signature.end());
  signed_comment += signature_.trusted_comment;
  if (crypto_sign_verify_detached(signature_.global_signature.data(), bytes(signed_comment),
                                  signed_comment.size(), key.key.data()) != 0) {
    return Error{"the update's trusted comment signature is not valid"};
  }
  return {};
}

Status verify_minisign(const config::MinisignPublicKey& key, const MinisignSignature& signature,
                       std::string_view file) {
  // The same verifier as a download uses, fed with a single update.
  MinisignVerifier verifier(signature);
  verifier.update(file);
  return verifier.finish(key);
}

}  // namespace keldra::net
