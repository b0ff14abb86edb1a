/*
 * Tests the log reading helpers against literal inputs and temporary files: time text and its
 * clamping, channel and source names from a path, line-break stripping, the line reader's
 * complete, overlong and unfinished lines, seeking, the first-timestamp search, and opening only
 * regular files without blocking. The reader tests write a file, open it, read it through one
 * LineReader, and sometimes append between calls to act as the game still writing.
 */
#include "gameplay/capture/log_file.h"

#include <gtest/gtest.h>

#include "gameplay/capture/ingest_test_util.h"

namespace keldra {
namespace {

using namespace std::string_literals;
using testing::TempDir;

// The fraction keeps as many digits as it needs to stay exact, in groups of three: 950,000,000 ns
// gives three digits, 950,123,000 six, 950,123,400 and 1 nine. Seconds of -1 clamp to the epoch,
// and a time past the top clamps to the last second with every fraction digit 9.
TEST(SystemTimeRfc3339, WritesTheShortestExactFractionAndClampsTheRange) {
  struct Case {
    FileTime time;
    const char* text;
  };
  const Case cases[] = {
      {{1752262521, 0}, "2025-07-11T19:35:21+00:00"},
      {{1752262521, 950'000'000}, "2025-07-11T19:35:21.950+00:00"},
      {{1752262521, 950'123'000}, "2025-07-11T19:35:21.950123+00:00"},
      {{1752262521, 950'123'400}, "2025-07-11T19:35:21.950123400+00:00"},
      {{1752262521, 1}, "2025-07-11T19:35:21.000000001+00:00"},
      {{0, 0}, "1970-01-01T00:00:00+00:00"},
      {{10413792000, 0}, "2300-01-01T00:00:00+00:00"},  // past the clock's range
      // Outside 1970..9999 the text is clamped, never the changing current time.
      {{-1, 500}, "1970-01-01T00:00:00+00:00"},
      {{253402300800, 0}, "9999-12-31T23:59:59.999999999+00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(system_time_rfc3339(c.time), c.text) << c.time.seconds;
}

// A name is found only when a folder holds the file, or holds its logbackups folder; the root
// folder, a bare name and a folder name with a byte that is not UTF-8 all give Unknown.
TEST(ChannelFor, NamesTheFolderOrTheOneAboveLogbackups) {
  struct Case {
    std::string path;
    const char* channel;
  };
  const Case cases[] = {
      {"/games/StarCitizen/LIVE/Game.log", "LIVE"},
      {"/games/StarCitizen/PTU/Game.log", "PTU"},
      {"LIVE/logbackups/x.log", "LIVE"},
      {"/games/LIVE/logbackups/Game Build(9906550) 11 Jul 25.log", "LIVE"},
      {"/games/LIVE/LogBackups/x.log", "LogBackups"},  // bytes compared, case matters
      {"/Game.log", "Unknown"},                         // in the root folder
      {"Game.log", "Unknown"},                          // a bare file name
      {"/logbackups/x.log", "Unknown"},
      {"logbackups/x.log", "Unknown"},
      {"/games/\xFF/Game.log", "Unknown"},
      {"/games/\xFF/logbackups/x.log", "Unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(channel_for(c.path), c.channel) << c.path;
}

// Any file name that is valid UTF-8 is used, spaces included; a byte that is not UTF-8, or the
// root with no file name, gives the fallback.
TEST(LogSourceName, FallsBackWhenTheNameIsNoText) {
  EXPECT_EQ(log_source_name("/g/LIVE/Game.log", "Game.log"), "Game.log");
  EXPECT_EQ(log_source_name("/g/LIVE/logbackups/a b.log", "Archived Game.log"), "a b.log");
  EXPECT_EQ(log_source_name("/g/LIVE/logbackups/\xFF.log", "Archived Game.log"),
            "Archived Game.log");
  EXPECT_EQ(log_source_name("/", "Game.log"), "Game.log");
}

// Only the run of \r and \n at the very end goes; a \r inside the line and spaces around the text
// stay.
TEST(StripLineBreak, RemovesEveryTrailingBreakOnly) {
  EXPECT_EQ(strip_line_break("a\r\n"), "a");
  EXPECT_EQ(strip_line_break("a\n\r\n"), "a");
  EXPECT_EQ(strip_line_break("\r\r\n"), "");
  EXPECT_EQ(strip_line_break("a\rb\n"), "a\rb");
  EXPECT_EQ(strip_line_break(" a \n"), " a ");
}

// Reads until next reports false or fails; every line here fits within the head, so its byte count
// must equal its text's size.
std::vector<std::string> read_lines(LineReader& reader) {
  std::vector<std::string> lines;
  LogLine line;
  for (auto got = reader.next(line); got.ok() && *got; got = reader.next(line)) {
    EXPECT_EQ(line.bytes, line.text.size());
    lines.emplace_back(line.text);
  }
  return lines;
}

// The 20,001-byte line needs three 8,192-byte reads, so its head is carried across reads; the
// unterminated "part" is held back until the append completes it.
TEST(LineReader, GivesCompleteLinesAcrossBufferBoundsAndKeepsThePartialOne) {
  TempDir dir;
  const auto path = dir.path() / "Game.log";
  const std::string long_line = std::string(20'000, 'b') + "\n";  // spans three reads
  testing::write_file(path, "a\n" + long_line + "c\r\n\n" + "part");
  auto file = LogFile::open(path);
  ASSERT_OK(file);
  LineReader reader(*file);
  // "c\r\n" comes out with its \r: only "\n" ends a line.
  EXPECT_EQ(read_lines(reader), (std::vector<std::string>{"a\n", long_line, "c\r\n", "\n"}));

  // The game finishes the line: the same reader hands it out whole.
  testing::append_file(path, "ial\n");
  // The same reader resumes from what it carried: the held "part" and the appended "ial\n" come
  // out as one line.
  EXPECT_EQ(read_lines(reader), std::vector<std::string>{"partial\n"});
}

// filler ends 6 bytes before the bound. In the character case "x", filler and "ab" take bound - 3
// bytes, the first two-byte character ends at bound - 1, and the bound falls inside the second, so
// the head stops at bound - 1. In the word case the bound falls inside "accountId[...]", so the
// head ends with the filler, before the space; a word longer than the whole head is cut at the
// bound instead.
TEST(LineReader, KeepsABoundedHeadOfAnOverlongLineAndCountsAllOfIt) {
  const std::string filler(kLineHeadBytes - 6, 'x');
  struct Case {
    const char* name;
    std::string line;  // without its "\n"
    std::size_t head;  // bytes of it handed out
  };
  const Case cases[] = {
      {"no white space: cut at the bound", std::string(3 * kLineHeadBytes, 'x'), kLineHeadBytes},
      {"cut inside a character: before it", "x" + filler + "ab\xC3\xA9\xC3\xA9", kLineHeadBytes - 1},
      {"cut inside a word: before the word", filler + " accountId[123456789]", filler.size()},
      {"cut inside a word longer than any value: at the bound",
       std::string(100, 'x') + " " + std::string(kLineHeadBytes, 'w'), kLineHeadBytes},
      {"one byte over", std::string(kLineHeadBytes, 'y'), kLineHeadBytes},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.path() / "Game.log";
    testing::write_file(path, "a\n" + c.line + "\nb\n");
    auto file = LogFile::open(path);
    ASSERT_OK(file);
    LineReader reader(*file);
    LogLine line;
    ASSERT_TRUE(*reader.next(line));
    ASSERT_TRUE(*reader.next(line));
    EXPECT_EQ(line.text, std::string_view(c.line).substr(0, c.head));
    // bytes counts the whole line and its "\n", however little of it text holds.
    EXPECT_EQ(line.bytes, c.line.size() + 1);
    ASSERT_TRUE(*reader.next(line));
    EXPECT_EQ(line.text, "b\n");
    // Only the head is carried, so the buffer plus the carry stays within one head plus one read.
    EXPECT_LE(reader.held_bytes(), kLineHeadBytes + 8192);
  }
}

TEST(LineReader, HoldsAnOverlongPartialLineBoundedUntilItEnds) {
  TempDir dir;
  const auto path = dir.path() / "Game.log";
  const std::string part(kLineHeadBytes, 'p');
  testing::write_file(path, "a\n");
  auto file = LogFile::open(path);
  ASSERT_OK(file);
  LineReader reader(*file);
  LogLine line;
  ASSERT_TRUE(*reader.next(line));
  // Each append adds a head's worth with no "\n": next returns false every time and the later
  // bytes are only counted.
  for (int i = 0; i < 8; ++i) {  // the game writes on; no line yet, and no more memory
    testing::append_file(path, part);
    EXPECT_FALSE(*reader.next(line));
    EXPECT_LE(reader.held_bytes(), kLineHeadBytes + 8192);
  }
  testing::append_file(path, "\nb\n");
  ASSERT_TRUE(*reader.next(line));
  EXPECT_EQ(line.text, std::string_view(part));
  // Eight appends of kLineHeadBytes plus the "\n": every byte counts, though only the first head
  // is kept.
  EXPECT_EQ(line.bytes, 8 * part.size() + 1);
  ASSERT_TRUE(*reader.next(line));
  EXPECT_EQ(line.text, "b\n");
  EXPECT_FALSE(*reader.next(line));
}

TEST(LineReader, StartsAtTheSoughtOffset) {
  TempDir dir;
  const auto path = dir.path() / "Game.log";
  testing::write_file(path, "one\ntwo\nthree\n");
  auto file = LogFile::open(path);
  ASSERT_TRUE(file.ok());
  // seek(4) passes "one\n"; the reader made afterwards starts at that position.
  ASSERT_TRUE(file->seek(4).ok());
  LineReader reader(*file);
  EXPECT_EQ(read_lines(reader), (std::vector<std::string>{"two\n", "three\n"}));
}

TEST(FirstTimestamp, TakesTheFirstCompleteLineWithOneAmongTheFirst250) {
  std::string no_stamps;
  for (int i = 0; i < 249; ++i) no_stamps += "plain line\n";
  struct Case {
    std::string name, content;
    std::optional<std::string> stamp;
  };
  const Case cases[] = {
      {"first line", "<T1> a\n<T2> b\n", "T1"},
      {"after lines without", "plain\n <T0> leading space\n<T1> b\n", "T1"},
      {"crlf", "<T1> a\r\n", "T1"},
      {"line 250", no_stamps + "<T250> x\n", "T250"},
      {"line 251", no_stamps + "plain\n<T251> x\n", std::nullopt},
      {"partial line only", "<T1> still being writ", std::nullopt},
      {"invalid UTF-8 read lossily", "<T1 \xFF> a\n", "T1 \xEF\xBF\xBD"},
      {"invalid line without a stamp", "\xFF<T0>\n<T1> a\n", "T1"},
      {"empty", "", std::nullopt},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const auto path = dir.path() / "Game.log";
    testing::write_file(path, c.content);
    EXPECT_EQ(first_timestamp(path), c.stamp) << c.name;
  }
  // A file that cannot be opened gives nothing, not an error.
  EXPECT_EQ(first_timestamp(dir.path() / "missing.log"), std::nullopt);
}

TEST(LogFile, OpensOnlyRegularFilesAndNeverBlocks) {
  TempDir dir;
  const auto fifo = testing::make_fifo(dir.path() / "LIVE" / "Game.log");
  // Starts as an error with other text, so an open that did not return fails the error check
  // below.
  Result<LogFile> opened = Error{"not run"};
  EXPECT_TRUE(testing::returns_without_blocking(fifo, [&] { opened = LogFile::open(fifo); }));
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "Not a regular file");
  EXPECT_TRUE(testing::returns_without_blocking(
      fifo, [&] { EXPECT_EQ(first_timestamp(fifo), std::nullopt); }));

  // The FIFO is refused by open, yet its metadata can still be read, as not regular.
  auto info = read_log_file_info(fifo);
  ASSERT_TRUE(info.ok());
  EXPECT_FALSE(info->is_regular);

  auto folder = LogFile::open(dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Is a directory");
  auto missing = LogFile::open(dir.path() / "missing.log");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
  auto missing_info = read_log_file_info(dir.path() / "missing.log");
  ASSERT_FALSE(missing_info.ok());
  EXPECT_EQ(missing_info.error(), "No such file or directory");
}

}  // namespace
}  // namespace keldra
