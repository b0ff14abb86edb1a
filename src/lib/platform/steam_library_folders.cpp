/*
 * Turns the text of a KeyValues file into a tree and picks library folder paths out of it. Tokens
 * splits the text into quoted or bare texts, braces, an end mark, or a broken mark for an unclosed
 * quote. read_block recursively builds Value nodes from those tokens, stopping past a nesting
 * limit. steam_library_folders then searches the top "libraryfolders" block, comparing keys in
 * lower case. It takes either a text under a numeric key or the "path" text inside a sub-block.
 */
#include "lib/platform/steam_library_folders.h"

#include <memory>
#include <optional>
#include <string>

#include "base/text.h"

namespace keldra::platform {

namespace fs = std::filesystem;

namespace {

struct Token {
  // kBroken is only produced for a quote that never closes; kEnd is returned on every call once
  // the input is used up.
  enum Kind { kText, kOpen, kClose, kEnd, kBroken } kind = kEnd;
  std::string text;
};

class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // A bare word runs until whitespace, a brace or a quote, so `a"b"` yields two texts. A word here
  // is never empty, because each of those stop characters was handled or skipped before the loop.
  Token next() {
    skip_space_and_comments();
    if (at_ >= text_.size()) return {Token::kEnd, {}};
    const char c = text_[at_];
    if (c == '{' || c == '}') {
      ++at_;
      return {c == '{' ? Token::kOpen : Token::kClose, {}};
    }
    if (c == '"') return quoted();
    std::string word;
    while (at_ < text_.size() && !is_space(text_[at_]) && text_[at_] != '{' && text_[at_] != '}' &&
           text_[at_] != '"')
      word.push_back(text_[at_++]);
    return {Token::kText, word};
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // A single "/" is not a comment; it stays in the input and starts a bare word.
  void skip_space_and_comments() {
    while (at_ < text_.size()) {
      if (is_space(text_[at_])) {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }

  Token quoted() {
    std::string out;
    for (++at_; at_ < text_.size(); ++at_) {
      char c = text_[at_];
      if (c == '"') {
        ++at_;
        return {Token::kText, out};
      }
      // Only \n and \t are translated; any other escaped character stands for itself, so \" gives
      // a quote and \q gives q. A backslash as the last character is kept literally, and the
      // missing closing quote then makes the token broken.
      if (c == '\\' && at_ + 1 < text_.size()) {
        c = text_[++at_];
        out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
      } else {
        out.push_back(c);
      }
    }
    return {Token::kBroken, {}};  // never closed
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// One key's value: a text or a block of keys.
struct Value {
  std::optional<std::string> text;
  std::vector<std::pair<std::string, std::unique_ptr<Value>>> block;
};

constexpr int kDeepest = 16;

// The keys of a block up to its "}" (or the end at the top); false when broken.
bool read_block(Tokens& tokens, Value& into, int depth, bool top) {
  // The top block is depth 0, so a file nested more than 16 blocks deep fails here instead of
  // recursing further.
  if (depth > kDeepest) return false;
  for (;;) {
    Token key = tokens.next();
    // Running out of input is correct only at the top level, and "}" is correct only inside a
    // block. A stray "}" at the top, or a block never closed, makes the whole read fail.
    if (key.kind == Token::kEnd) return top;
    if (key.kind == Token::kClose) return !top;
    if (key.kind != Token::kText) return false;
    auto value = std::make_unique<Value>();
    Token t = tokens.next();
    if (t.kind == Token::kText) {
      value->text = std::move(t.text);
    } else if (t.kind != Token::kOpen || !read_block(tokens, *value, depth + 1, false)) {
      return false;
    }
    // Duplicate keys are all kept in file order; find_key returns the first match.
    into.block.emplace_back(std::move(key.text), std::move(value));
  }
}

// The stored key is lowered before comparing, so `key` must already be lower case; for example,
// "LibraryFolders" in the file matches "libraryfolders".
const Value* find_key(const Value& block, std::string_view key) {
  for (const auto& [k, v] : block.block)
    if (ascii_lower(k) == key) return v.get();
  return nullptr;
}

}  // namespace

std::vector<fs::path> steam_library_folders(std::string_view text) {
  Tokens tokens(text);
  Value file;
  // Any structural or token error yields no folders at all, not a partial list.
  if (!read_block(tokens, file, 0, true)) return {};
  const Value* folders = find_key(file, "libraryfolders");
  if (!folders) return {};
  std::vector<fs::path> out;
  for (const auto& [key, value] : folders->block) {
    if (value->text) {
      // In the older form, "1" "D:\\Games" is taken, while a text under a non-numeric key, or an
      // empty text, is skipped.
      if (all_ascii_digits(key) && !value->text->empty()) out.emplace_back(*value->text);
    } else if (const Value* path = find_key(*value, "path"); path && path->text && !path->text->empty()) {
      out.emplace_back(*path->text);
    }
  }
  return out;
}

}  // namespace keldra::platform
