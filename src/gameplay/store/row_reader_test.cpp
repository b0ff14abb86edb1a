/*
 * Tests RowReader on single values selected from an in-memory database. A table of literals for
 * each kind of read gives the value read or "fails", and a second test checks that the first
 * mismatch's message survives a later failing read.
 */
#include "gameplay/store/row_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/test_util.h"

namespace keldra {
namespace {

// Runs "SELECT <value>" on an in-memory database and reads column 0.
std::string read_as(const std::string& value, const std::function<std::string(RowReader&)>& read) {
  // Each call opens its own in-memory database, so cases share no state. The row must exist before
  // RowReader can read column 0.
  sqlite3* raw = nullptr;
  sqlite3_open(":memory:", &raw);
  Connection db(raw);
  auto stmt = db.prepare("SELECT " + value + " AS v");
  EXPECT_OK(stmt);
  auto row = stmt->step();
  EXPECT_TRUE(row.ok() && *row);
  RowReader r(*stmt);
  const std::string got = read(r);
  // A failed read reports "fails" rather than its default value, so a wrong 0 or empty text cannot
  // pass for a match.
  return r.ok() ? got : "fails";
}

// An empty optional becomes "null", so it cannot be mistaken for empty text.
std::string opt(const std::optional<std::string>& v) { return v ? *v : "null"; }

TEST(RowReaderTest, EachRecordTypeAcceptsOnlyItsStoredValues) {
  auto int64 = [](RowReader& r) { return std::to_string(r.int64(0)); };
  auto count = [](RowReader& r) { return std::to_string(r.count(0)); };
  auto real = [](RowReader& r) { return std::to_string(r.real(0)); };
  auto opt_real = [](RowReader& r) {
    auto v = r.optional_real(0);
    return v ? std::to_string(*v) : "null";
  };
  auto text = [](RowReader& r) { return r.text(0); };
  auto opt_text = [](RowReader& r) { return opt(r.optional_text(0)); };
  auto flag = [](RowReader& r) { return std::string(r.flag(0) ? "true" : "false"); };

  struct Case {
    const char* value;
    std::function<std::string(RowReader&)> read;
    std::string expected;
  };
  // Each kind is probed at its limits and with near-miss values: integers as text, whole-valued
  // reals, NULL, blobs, and text cast from bytes that are not UTF-8. Optional reads accept NULL
  // but no other kind.
  const Case cases[] = {
      {"-9223372036854775808", int64, "-9223372036854775808"},
      {"1.0", int64, "fails"},
      {"'7'", int64, "fails"},
      {"NULL", int64, "fails"},
      {"0", count, "0"},
      {"9223372036854775807", count, "9223372036854775807"},
      {"-1", count, "fails"},
      {"2.0", count, "fails"},
      {"5", real, "5.000000"},
      {"2.5", real, "2.500000"},
      {"NULL", real, "fails"},
      {"'2.5'", real, "fails"},
      {"x'00'", real, "fails"},
      {"NULL", opt_real, "null"},
      {"3", opt_real, "3.000000"},
      {"'3'", opt_real, "fails"},
      {"'Lorville'", text, "Lorville"},
      {"''", text, ""},
      {"NULL", text, "fails"},
      {"12", text, "fails"},
      {"CAST(x'C328' AS TEXT)", text, "fails"},  // not UTF-8
      {"NULL", opt_text, "null"},
      {"'a'", opt_text, "a"},
      {"x'61'", opt_text, "fails"},
      {"CAST(x'FF' AS TEXT)", opt_text, "fails"},
      {"2", flag, "true"},
      {"0", flag, "false"},
      {"'1'", flag, "fails"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_as(c.value, c.read), c.expected) << c.value;
}

TEST(RowReaderTest, FirstMismatchIsKeptAndNamesTheColumn) {
  sqlite3* raw = nullptr;
  sqlite3_open(":memory:", &raw);
  Connection db(raw);
  auto stmt = db.prepare("SELECT 'x' AS amount, NULL AS title");
  auto row = stmt->step();
  ASSERT_TRUE(row.ok() && *row);
  RowReader r(*stmt);
  EXPECT_EQ(r.real(0), 0);
  // Column 1 is NULL, a second mismatch, yet the error below still names column 0 and its alias
  // "amount".
  EXPECT_EQ(r.text(1), "");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Column 0 (amount) holds text, expected a number.");
}

}  // namespace
}  // namespace keldra
