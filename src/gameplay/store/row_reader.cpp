/*
 * Checks each column read of a result row against the stored kinds it allows and keeps the message
 * of the first mismatch. Every typed read passes through expect, which returns false at once while
 * an error is held, so later reads give defaults and the first message stays. The optional reads
 * test for NULL before anything else, so a NULL column gives nothing even after a failure.
 */
#include "gameplay/store/row_reader.h"

#include "base/text.h"

namespace keldra {
namespace {

// Names a column's stored kind for the error text. Any type code other than the four listed,
// SQLITE_NULL among them, reads as "NULL".
const char* kind_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "an integer";
    case SQLITE_FLOAT:
      return "a real";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "a blob";
    default:
      return "NULL";
  }
}

}  // namespace

std::string RowReader::column(int col) const {
  const char* name = stmt_.column_name(col);
  return "Column " + std::to_string(col) + " (" + (name ? name : "?") + ")";
}

bool RowReader::expect(int col, bool accepted, const char* wanted) {
  if (!ok()) return false;
  if (accepted) return true;
  error_ = column(col) + " holds " + kind_name(stmt_.type(col)) + ", expected " + wanted + ".";
  return false;
}

std::int64_t RowReader::int64(int col) {
  return expect(col, stmt_.type(col) == SQLITE_INTEGER, "an integer") ? stmt_.int64(col) : 0;
}

std::uint64_t RowReader::count(int col) {
  if (!expect(col, stmt_.type(col) == SQLITE_INTEGER, "an integer")) return 0;
  const std::int64_t n = stmt_.int64(col);
  // A negative integer such as -1 fails as out of range. Values from 0 up to INT64_MAX pass
  // unchanged into the unsigned result.
  if (n < 0) {
    error_ = column(col) + " holds " + std::to_string(n) + ", out of range for a count.";
    return 0;
  }
  return static_cast<std::uint64_t>(n);
}

double RowReader::real(int col) {
  const int type = stmt_.type(col);
  return expect(col, type == SQLITE_INTEGER || type == SQLITE_FLOAT, "a number") ? stmt_.real(col)
                                                                                 : 0;
}

std::optional<double> RowReader::optional_real(int col) {
  if (stmt_.is_null(col) || !ok()) return std::nullopt;
  return real(col);
}

std::string RowReader::text(int col) {
  if (!expect(col, stmt_.type(col) == SQLITE_TEXT, "text")) return {};
  std::string value = stmt_.text(col);
  // Both the kind and the bytes are checked, since text cast from a blob can hold invalid
  // sequences, and these fail the row.
  if (!is_valid_utf8(value)) {
    error_ = column(col) + " holds text that is not valid UTF-8.";
    return {};
  }
  return value;
}

std::optional<std::string> RowReader::optional_text(int col) {
  if (stmt_.is_null(col) || !ok()) return std::nullopt;
  return text(col);
}

bool RowReader::flag(int col) { return int64(col) != 0; }

}  // namespace keldra
