#pragma once
// Typed reads of one result row with the stored-value rules of the gameplay
// records: a value of another kind fails the row (and so the whole query).

#include <cstdint>
#include <optional>
#include <string>

#include "gameplay/store/sqlite.h"

namespace keldra {

// Reads columns of the current row; after the first mismatch every read gives
// a default value and error() tells what went wrong first.
class RowReader {
 public:
  explicit RowReader(const Statement& stmt) : stmt_(stmt) {}

  std::int64_t int64(int col);                        // an integer
  std::uint64_t count(int col);                       // an integer >= 0
  double real(int col);                               // an integer or a real
  std::optional<double> optional_real(int col);       // also NULL
  std::string text(int col);                          // valid UTF-8 text
  std::optional<std::string> optional_text(int col);  // also NULL
  bool flag(int col);                                 // an integer, true when not 0

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string column(int col) const;
  bool expect(int col, bool accepted, const char* wanted);
  const Statement& stmt_;
  std::string error_;
};

}  // namespace keldra
