#pragma once
// Reading a game log file: its metadata, its complete lines from a byte offset,
// and what its path and first lines say about it. Only regular files are ever
// opened, and never in a way that can block (a FIFO named Game.log is refused).

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace keldra {

// A file time as the file system keeps it: seconds and nanoseconds since
// 1970-01-01 in UTC (nanos in 0..999,999,999).
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanos = 0;
  auto operator<=>(const FileTime&) const = default;
};

struct LogFileInfo {
  std::uint64_t size = 0;
  FileTime modified;
  std::optional<FileTime> created;  // when the file system records it
  bool is_regular = false;
  bool is_directory = false;
};

// Metadata of `path`, following symbolic links; the operating system's error
// text when it cannot be read.
Result<LogFileInfo> read_log_file_info(const std::filesystem::path& path);

// The error text for a log that is no regular file ("Is a directory" for a
// folder).
std::string not_a_regular_file_error(const LogFileInfo& info);

// A log file open for reading; closes on destruction.
class LogFile {
 public:
  // Opens without blocking and only a regular file; else the error text.
  static Result<LogFile> open(const std::filesystem::path& path);
  ~LogFile();
  LogFile(LogFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  LogFile& operator=(LogFile&& other) noexcept;
  LogFile(const LogFile&) = delete;

  // Moves to byte `offset` from the start; the error text on failure.
  Status seek(std::uint64_t offset);
  int fd() const { return fd_; }

 private:
  explicit LogFile(int fd) : fd_(fd) {}
  int fd_;
};

// What is stored of a line is at most 4,000 characters (16,000 bytes of
// UTF-8). A head four times that leaves room for the values redaction
// shortens, and stays cheap to classify; the rest of a longer line is read
// past, not kept.
inline constexpr std::size_t kLineHeadBytes = 64 << 10;

// One line as read.
struct LogLine {
  // The whole line with its "\n"; of a line longer than kLineHeadBytes, at
  // most that much of its head, ending on a whole character and before an
  // unfinished word (no "\n").
  std::string_view text;
  std::uint64_t bytes = 0;  // in the file, "\n" included, however much `text` holds
};

// Complete lines of an open log, from its current position, through a buffer
// of 8,192 bytes. A last line without "\n" is never handed out (nor decoded):
// the game is still writing it. Memory stays bounded whatever the lines' length.
class LineReader {
 public:
  explicit LineReader(const LogFile& file) : fd_(file.fd()) {}

  // true with `line` = the next complete line; false at the end of the
  // complete lines; the operating system's error text when a read fails.
  // `line.text` stays valid until the next call.
  Result<bool> next(LogLine& line);

  // Bytes held for lines, however long they are.
  std::size_t held_bytes() const { return sizeof buf_ + carry_.capacity(); }

 private:
  void keep(const char* bytes, std::size_t n);

  static constexpr std::size_t kReadBytes = 8192;
  static_assert(kLineHeadBytes >= kReadBytes, "a line inside one read is never cut");

  int fd_;
  char buf_[kReadBytes];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::string carry_;  // the head of a line that spans reads
  std::uint64_t carry_bytes_ = 0;  // that line's bytes so far
  bool carry_handed_out_ = false;
};

// `line` without every trailing "\r" and "\n".
std::string_view strip_line_break(std::string_view line);

// The leading "<...>" timestamp of the first complete line among the first 250
// that has one, as written; nothing when the file cannot be opened or none has
// one. Bytes that are not UTF-8 are read as U+FFFD.
std::optional<std::string> first_timestamp(const std::filesystem::path& path);

// The game channel of a log: the name of its folder, or of the folder above
// when that is "logbackups"; "Unknown" when there is no such name or it is not
// valid UTF-8.
std::string channel_for(const std::filesystem::path& path);

// The file name when it is valid UTF-8, else `fallback`.
std::string log_source_name(const std::filesystem::path& path, std::string_view fallback);

// RFC 3339 in UTC, as rfc3339_utc. A time before 1970 or after 9999 is clamped
// to that range: the text is part of a log's identity, so it must not change
// from one call to the next.
std::string system_time_rfc3339(FileTime t);

}  // namespace keldra
