/*
 * Checks that ClassifiedLines, which hands out a log file's classified lines in chunks, agrees
 * with a plain LineReader pass over the same file. The counts of lines and bytes must match, and
 * the events must come in the same order. The tests also check that the end stays the end, and
 * that destroying the object returns whether or not any chunk was taken.
 */
#include "gameplay/capture/classified_lines.h"

#include <gtest/gtest.h>

#include "gameplay/capture/ingest_test_util.h"

namespace keldra {
namespace {

using testing::TempDir;

// Many chunks' worth of lines: events, lines that carry none, a line longer
// than the read buffer, and a partial last line.
std::string long_log(int lines) {
  // Every third line (i % 3 == 2) ends in CRLF and carries no event; the others end in LF and are
  // event lines.
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i % 3 == 2)
      text += "no event here " + std::to_string(i) + "\r\n";
    else
      text += testing::event_line("2025-01-01T00:00:00.000Z", "Ev", std::to_string(i)) + "\n";
    if (i == 5000) text += testing::event_line("T", "Long", std::string(20000, 'x')) + "\n";
  }
  // The tail has no line break, so neither reader counts it as a complete line.
  return text + testing::event_line("T", "Partial");
}

// What the plain reader makes of the same file, line by line.
ClassifiedChunk read_directly(const std::filesystem::path& path) {
  auto file = LogFile::open(path);
  EXPECT_OK(file);
  LineReader reader(*file);
  ClassifiedChunk all;
  LogLine line;
  // The loop stops at the first result that is an error or false, which marks the end of the file.
  for (auto got = reader.next(line); got && *got; got = reader.next(line)) {
    ++all.lines;
    all.bytes += line.bytes;
    // classify_line expects a line with no terminator, so the CR or LF is stripped first.
    if (auto ev = classify_line(strip_line_break(line.text))) all.events.push_back(std::move(*ev));
  }
  return all;
}

TEST(ClassifiedLines, GivesEveryCompleteLineOnceInOrder) {
  TempDir dir;
  const auto path = dir.path() / "Game.log";
  testing::write_file(path, long_log(20000));
  const ClassifiedChunk expected = read_directly(path);
  // The 20000 loop lines plus the one long line give 20001; the unterminated "Partial" tail is not
  // counted.
  ASSERT_EQ(expected.lines, 20001u);

  auto file = LogFile::open(path);
  ASSERT_OK(file);
  OwnerIdentity owner;
  // owner is declared before lines, so it is destroyed after it.
  ClassifiedLines lines(std::move(*file), owner);
  ClassifiedChunk all, chunk;
  int chunks = 0;
  for (auto got = lines.next(chunk);; got = lines.next(chunk)) {
    ASSERT_OK(got);
    if (!*got) break;
    ++chunks;
    all.lines += chunk.lines;
    all.bytes += chunk.bytes;
    for (const ParsedEvent& ev : chunk.events) all.events.push_back(ev);
  }
  // More than four chunks means the comparison crosses several chunk borders, not just one read.
  EXPECT_GT(chunks, 4);
  EXPECT_EQ(all.lines, expected.lines);
  EXPECT_EQ(all.bytes, expected.bytes);
  ASSERT_EQ(all.events.size(), expected.events.size());
  for (std::size_t i = 0; i < all.events.size(); ++i) {
    // Events are compared only by summary and raw_sanitized.
    ASSERT_EQ(all.events[i].summary, expected.events[i].summary) << "event " << i;
    ASSERT_EQ(all.events[i].raw_sanitized, expected.events[i].raw_sanitized) << "event " << i;
  }
  EXPECT_FALSE(*lines.next(chunk)) << "the end stays the end";
}

TEST(ClassifiedLines, StopsAReaderThatIsWaitingOrStillReading) {
  TempDir dir;
  const auto path = dir.path() / "Game.log";
  testing::write_file(path, long_log(40000));
  // With 0 the reader has never been asked for a chunk; with 1 and 3 it is destroyed between
  // chunks of a 40000-line file that is still far from its end.
  for (int taken : {0, 1, 3}) {
    SCOPED_TRACE(taken);
    auto file = LogFile::open(path);
    ASSERT_OK(file);
    OwnerIdentity owner;
    auto lines = std::make_unique<ClassifiedLines>(std::move(*file), owner);
    ClassifiedChunk chunk;
    for (int i = 0; i < taken; ++i) ASSERT_TRUE(*lines->next(chunk));
    lines.reset();  // joins the reader; a hang here fails the test by its time limit
  }
}

}  // namespace
}  // namespace keldra
