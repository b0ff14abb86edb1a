/*
 * Reads file metadata through statx, opens logs only when they are regular files, and splits them
 * into lines. The line reader carries a partial line across reads and keeps only a bounded head of
 * a long line. first_timestamp uses the reader to scan a log's opening lines for a stamp.
 * channel_for and log_source_name derive labels from the path, and system_time_rfc3339 clamps file
 * times to a range it can print. Failures come back as the operating system's message text.
 */
#include "gameplay/capture/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/text.h"
#include "gameplay/capture/patterns.h"

namespace keldra {
namespace {

// first_timestamp gives up after this many lines with no stamp.
constexpr int kTimestampScanLines = 250;
constexpr std::int64_t kLastSecondOf9999 = 253402300799;  // 9999-12-31T23:59:59

// Turns an errno value into the standard message text for it.
std::string os_error(int err) { return std::generic_category().message(err); }

FileTime file_time(const struct statx_timestamp& t) { return {t.tv_sec, t.tv_nsec}; }

std::string non_regular_error(bool is_directory) {
  return is_directory ? os_error(EISDIR) : "Not a regular file";
}

}  // namespace

Result<LogFileInfo> read_log_file_info(const std::filesystem::path& path) {
  struct statx st{};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) != 0)
    return Error{os_error(errno)};
  LogFileInfo info;
  info.size = st.stx_size;
  info.modified = file_time(st.stx_mtime);
  // The birth time is set only when the file system reports it; otherwise `created` stays empty.
  if (st.stx_mask & STATX_BTIME) info.created = file_time(st.stx_btime);
  info.is_regular = S_ISREG(st.stx_mode);
  info.is_directory = S_ISDIR(st.stx_mode);
  return info;
}

std::string not_a_regular_file_error(const LogFileInfo& info) {
  return non_regular_error(info.is_directory);
}

Result<LogFile> LogFile::open(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Error{os_error(errno)};
  // The descriptor goes into `file` right after opening, so every later failure return closes it
  // through the destructor.
  LogFile file(fd);
  struct stat st{};
  if (fstat(fd, &st) != 0) return Error{os_error(errno)};
  // Directories and other kinds are rejected after opening: a directory gets EISDIR's text, and
  // any other kind gets a fixed text.
  if (!S_ISREG(st.st_mode)) return Error{non_regular_error(S_ISDIR(st.st_mode))};
  return file;
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  if (this != &other) {
    // Closes its own descriptor before taking the other's, and leaves the other at -1 so its
    // destructor closes nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Status LogFile::seek(std::uint64_t offset) {
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return Error{os_error(errno)};
  return {};
}

namespace {

// Longer than any identity or token a log holds: an unfinished word longer
// than this is cut, not left out.
constexpr std::size_t kLongestValue = 4096;

// The head of a cut line ends on a whole character and before an unfinished
// word: that word may be the first part of a value redaction knows only whole.
std::string_view cut_head(std::string_view head) {
  // Steps back over up to three continuation bytes to a lead byte. If the sequence that byte
  // starts runs past the end, the whole partial character is dropped. For example, for "caf"
  // followed by 0xC3, the lead byte needs 2 bytes but only 1 is present (3 + 2 > 4), so the head
  // becomes "caf".
  std::size_t lead = head.size();
  while (lead > 0 && head.size() - lead < 4 && (static_cast<unsigned char>(head[lead - 1]) & 0xC0) == 0x80)
    --lead;
  if (lead > 0) {
    const auto c = static_cast<unsigned char>(head[lead - 1]);
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (lead - 1 + len > head.size()) head = head.substr(0, lead - 1);
  }
  // Searches only the last kLongestValue bytes for a blank. A word longer than that is kept, cut,
  // instead of being dropped whole.
  const std::size_t from = head.size() > kLongestValue ? head.size() - kLongestValue : 0;
  if (const auto space = head.find_last_of(" \t"); space != std::string_view::npos && space > from)
    head = head.substr(0, space);
  return head;
}

}  // namespace

void LineReader::keep(const char* bytes, std::size_t n) {
  if (n == 0) return;
  // Copies only up to kLineHeadBytes of a carried line, while carry_bytes_ counts every byte so
  // the caller still gets the line's full length.
  if (carry_.size() < kLineHeadBytes) {
    if (carry_.capacity() < kLineHeadBytes) carry_.reserve(kLineHeadBytes);
    carry_.append(bytes, std::min(n, kLineHeadBytes - carry_.size()));
  }
  carry_bytes_ += n;
}

Result<bool> LineReader::next(LogLine& line) {
  // The line handed out by the last call pointed into carry_, so carry_ is cleared only now, on
  // the next call.
  if (carry_handed_out_) {
    carry_.clear();
    carry_bytes_ = 0;
    carry_handed_out_ = false;
  }
  for (;;) {
    const char* start = buf_ + begin_;
    if (const void* nl = std::memchr(start, '\n', end_ - begin_)) {
      const std::size_t len = static_cast<const char*>(nl) - start + 1;
      begin_ += len;
      // A line that lies wholly in the buffer is handed out as a view into buf_, valid until the
      // next read refills it.
      if (carry_bytes_ == 0) {
        line = {std::string_view(start, len), len};
      } else {
        keep(start, len);
        // The line is cut when more bytes came than the head keeps. The reported length stays the
        // full byte count, so offsets still advance over the whole line.
        const bool cut = carry_bytes_ > kLineHeadBytes;
        line = {cut ? cut_head(carry_) : std::string_view(carry_), carry_bytes_};
        carry_handed_out_ = true;
      }
      return true;
    }
    // With no newline left, the rest goes into the carry and the buffer is refilled from the
    // start.
    keep(start, end_ - begin_);
    begin_ = end_ = 0;
    ssize_t got;
    // Retries a read that a signal interrupted.
    do {
      got = ::read(fd_, buf_, sizeof buf_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return Error{os_error(errno)};
    if (got == 0) return false;  // carry_ keeps a partial line for a later call
    end_ = static_cast<std::size_t>(got);
  }
}

// Removes every trailing CR and LF, so "x\r\r\n" gives "x".
std::string_view strip_line_break(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::optional<std::string> first_timestamp(const std::filesystem::path& path) {
  auto file = LogFile::open(path);
  if (!file) return std::nullopt;
  LineReader reader(*file);
  LogLine read;
  for (int n = 0; n < kTimestampScanLines; ++n) {
    auto got = reader.next(read);
    // A read error, or the end of the file, before any stamp also gives none.
    if (!got || !*got) return std::nullopt;
    const std::string_view line = strip_line_break(read.text);
    // Invalid UTF-8 is decoded lossily first, so a stamp on such a line is still found.
    auto stamp = is_valid_utf8(line) ? parse_timestamp(line) : parse_timestamp(decode_lossy(line));
    if (stamp) return stamp;
  }
  return std::nullopt;
}

// Names the channel after the log's folder, skipping one "logbackups" level, so both
// .../LIVE/Game.log and .../LIVE/logbackups/x.log give LIVE. A root, an empty name or a name that
// is not valid UTF-8 gives "Unknown".
std::string channel_for(const std::filesystem::path& path) {
  auto folder_name = [](const std::filesystem::path& p) -> std::optional<std::string> {
    if (!p.has_relative_path()) return std::nullopt;  // a drive root or nothing
    std::string name = p.filename().native();
    if (name.empty()) return std::nullopt;
    return name;
  };
  std::filesystem::path folder = path.parent_path();
  auto name = folder_name(folder);
  if (name && *name == "logbackups") {
    folder = folder.parent_path();
    name = folder_name(folder);
  }
  if (!name || !is_valid_utf8(*name)) return "Unknown";
  return *name;
}

std::string log_source_name(const std::filesystem::path& path, std::string_view fallback) {
  const std::string name = path.filename().native();
  // The fallback is used for an empty file name or one that is not valid UTF-8.
  if (name.empty() || !is_valid_utf8(name)) return std::string(fallback);
  return name;
}

// Times before the epoch print as the epoch, and times past the last second of year 9999 print as
// that second, so the output always has a four-digit year.
std::string system_time_rfc3339(FileTime t) {
  if (t.seconds < 0) return rfc3339_utc(0, 0);
  if (t.seconds > kLastSecondOf9999) return rfc3339_utc(kLastSecondOf9999, 999'999'999);
  return rfc3339_utc(t.seconds, t.nanos);
}

}  // namespace keldra
