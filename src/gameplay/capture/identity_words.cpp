#include "gameplay/capture/identity_words.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "gameplay/capture/patterns.h"

namespace keldra {

std::string identity_pair_source() {
  std::string words;
  for (const IdentityWord& w : kIdentityWords) {
    if (!(w.uses & kBeforeBracket)) continue;
    if (!words.empty()) words += '|';
    words += w.word;
  }
  return "(?i)(" + words + R"()\[[^\]]*\])";
}

bool may_hold_identity_pair(std::string_view lower_line) {
  // Under the pattern's Unicode case folding "ſ" matches s and the Kelvin
  // sign k; each word's longest part without those letters, tested on the
  // ASCII-lowered line, misses no match. A part that holds another is left out.
  static const std::vector<std::string> parts = [] {
    std::vector<std::string> all;
    for (const IdentityWord& w : kIdentityWords) {
      if (!(w.uses & kBeforeBracket)) continue;
      std::string best, piece;
      for (char c : w.word) {
        const char l = fold(c);
        if (l == 's' || l == 'k') {
          piece.clear();
          continue;
        }
        piece.push_back(l);
        if (piece.size() > best.size()) best = piece;
      }
      all.push_back(best);
    }
    std::vector<std::string> kept;
    for (const std::string& p : all) {
      const bool holds_other = std::any_of(all.begin(), all.end(), [&](const std::string& q) {
        return q != p && p.find(q) != std::string::npos;
      });
      if (!holds_other && std::find(kept.begin(), kept.end(), p) == kept.end()) kept.push_back(p);
    }
    return kept;
  }();
  for (const std::string& p : parts)
    if (find_bytes(lower_line, p) != std::string_view::npos) return true;
  return false;
}

bool is_sensitive_key(std::string_view key) {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> lowered;
    for (const IdentityWord& w : kIdentityWords)
      if (w.uses & kInPairKey) lowered.push_back(ascii_lower(w.word));
    return lowered;
  }();
  const std::string lower = ascii_lower(key);
  for (const std::string& w : words)
    if (lower.find(w) != std::string::npos) return true;
  return false;
}

}  // namespace keldra
