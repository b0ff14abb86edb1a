/*
 * Caches folder listings and values derived from small files, keyed by path text, and repeats a
 * listing or read only when one stat gives a stamp unlike the cached one or the cached stamp was
 * not trusted. entries and derived share stamp for the status call and trusted_after for that
 * decision, and count each listing or read in reads_. A path that stats as missing, or as the
 * wrong kind (file for a folder, folder for a file), loses its cache entry.
 */
#include "base/folder_watch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace keldra {

namespace fs = std::filesystem;

namespace {

// A time this close to the listing may still change without a new value.
constexpr std::int64_t kUntrustedNanoseconds = 2'000'000'000;

std::int64_t nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// A stamp whose modification time is 1.5 s before now stays untrusted, so it is listed or read
// again on the next look even when unchanged; at 2.5 s it is trusted.
bool trusted_after(const FileStamp& stamp) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now) - nanoseconds(stamp.modified) > kUntrustedNanoseconds;
}

// Gives no listing when the folder cannot be opened; sorting makes equal contents give equal
// vectors whatever order readdir uses.
std::optional<std::vector<std::string>> list(const fs::path& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool FileStamp::operator==(const FileStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         directory == other.directory;
}

std::optional<FileStamp> FolderWatch::stamp(const fs::path& path) {
  ++status_calls_;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, S_ISDIR(st.st_mode)};
}

const std::vector<std::string>* FolderWatch::entries(const fs::path& folder, std::optional<FileStamp>* stamp_out) {
  const std::optional<FileStamp> now = stamp(folder);
  if (stamp_out) *stamp_out = now;
  if (!now || !now->directory) {
    folders_.erase(folder.native());
    return nullptr;
  }
  auto& known = folders_[folder.native()];
  // Every stamp field is compared, device and inode included, so another folder now at the same
  // path is listed again.
  if (!known.trusted || !(known.stamp == *now)) {
    ++reads_;
    known.stamp = *now;
    // Trust is judged anew from each new stamp, so an untrusted entry becomes trusted only at a
    // later look more than two seconds after its modification.
    known.trusted = trusted_after(*now);
    known.value = list(folder);
  }
  // A folder that stats as a directory but cannot be opened is cached as no listing and gives
  // nullptr, as a missing one does.
  return known.value ? &*known.value : nullptr;
}

const std::vector<fs::path>& FolderWatch::derived(const fs::path& file, const Reader& read) {
  // A static empty vector gives the returned reference something to refer to after the cache entry
  // is erased.
  static const std::vector<fs::path> kNone;
  const std::optional<FileStamp> now = stamp(file);
  if (!now || now->directory) {
    files_.erase(file.native());
    return kNone;
  }
  auto& known = files_[file.native()];
  if (!known.trusted || !(known.stamp == *now)) {
    ++reads_;
    known.stamp = *now;
    known.trusted = trusted_after(*now);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // When the file could not be opened, `read` is not called and an empty value is cached under
    // the new stamp, so it is not retried until the stamp changes or is untrusted.
    known.value = in ? read(text.str()) : std::vector<fs::path>{};
  }
  // The reference stays valid until a later call erases this path's entry.
  return known.value;
}

}  // namespace keldra
