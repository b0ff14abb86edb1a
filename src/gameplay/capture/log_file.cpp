#include "gameplay/capture/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/text.h"
#include "gameplay/capture/patterns.h"

namespace keldra {
namespace {

constexpr int kTimestampScanLines = 250;
constexpr std::int64_t kLastSecondOf9999 = 253402300799;  // 9999-12-31T23:59:59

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
  LogFile file(fd);
  struct stat st{};
  if (fstat(fd, &st) != 0) return Error{os_error(errno)};
  if (!S_ISREG(st.st_mode)) return Error{non_regular_error(S_ISDIR(st.st_mode))};
  return file;
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  if (this != &other) {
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

Result<bool> LineReader::next(std::string_view& line) {
  if (carry_handed_out_) {
    carry_.clear();
    carry_handed_out_ = false;
  }
  for (;;) {
    const char* start = buf_ + begin_;
    if (const void* nl = std::memchr(start, '\n', end_ - begin_)) {
      const std::size_t len = static_cast<const char*>(nl) - start + 1;
      begin_ += len;
      if (carry_.empty()) {
        line = std::string_view(start, len);
      } else {
        carry_.append(start, len);
        line = carry_;
        carry_handed_out_ = true;
      }
      return true;
    }
    carry_.append(start, end_ - begin_);
    begin_ = end_ = 0;
    ssize_t got;
    do {
      got = ::read(fd_, buf_, sizeof buf_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return Error{os_error(errno)};
    if (got == 0) return false;  // carry_ keeps a partial line for a later call
    end_ = static_cast<std::size_t>(got);
  }
}

std::string_view strip_line_break(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::optional<std::string> first_timestamp(const std::filesystem::path& path) {
  auto file = LogFile::open(path);
  if (!file) return std::nullopt;
  LineReader reader(*file);
  std::string_view line;
  for (int n = 0; n < kTimestampScanLines; ++n) {
    auto got = reader.next(line);
    if (!got || !*got) return std::nullopt;
    line = strip_line_break(line);
    auto stamp = is_valid_utf8(line) ? parse_timestamp(line) : parse_timestamp(decode_lossy(line));
    if (stamp) return stamp;
  }
  return std::nullopt;
}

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
  if (name.empty() || !is_valid_utf8(name)) return std::string(fallback);
  return name;
}

std::string system_time_rfc3339(FileTime t) {
  if (t.seconds < 0) return rfc3339_utc(0, 0);
  if (t.seconds > kLastSecondOf9999) return rfc3339_utc(kLastSecondOf9999, 999'999'999);
  return rfc3339_utc(t.seconds, t.nanos);
}

}  // namespace keldra
