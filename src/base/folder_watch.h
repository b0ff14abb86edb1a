#pragma once
// What folders and small files held when last read, known again without a
// read while they are unchanged. A folder's entries change its modification
// time, so one file-status call tells whether it must be listed again; a
// file is read again only when its size or time changed. For searches that
// run every second over many folders that hardly ever change.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace keldra {

// Who a folder or file is, and how it stood when last looked at.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  timespec modified{};
  bool directory = false;
  bool operator==(const FileStamp& other) const;
};

class FolderWatch {
 public:
  // The stamp of `path`, links followed; none when it cannot be read. One
  // file-status call.
  std::optional<FileStamp> stamp(const std::filesystem::path& path);

  // The names of `folder`'s entries, sorted; none when it is no readable
  // folder. Listed again only when the folder is another one or changed
  // since, or changed too shortly before it was listed for the listing to
  // be trusted (a change within the file system's time step leaves the time
  // as it was). `stamp`, when given, gets the folder's stamp.
  const std::vector<std::string>* entries(const std::filesystem::path& folder,
                                          std::optional<FileStamp>* stamp = nullptr);

  // What `read` makes of the file's text (none when it cannot be read),
  // made again only when the file changed, as entries() decides.
  using Reader = std::function<std::vector<std::filesystem::path>(const std::string& text)>;
  const std::vector<std::filesystem::path>& derived(const std::filesystem::path& file, const Reader& read);

  // File-status calls made so far, and listings and reads.
  std::uint64_t status_calls() const { return status_calls_; }
  std::uint64_t reads() const { return reads_; }

 private:
  template <class T>
  struct Known {
    FileStamp stamp;
    bool trusted = false;
    T value;
  };
  // Keyed by the path's text: comparing paths part by part costs more than
  // the look itself.
  std::unordered_map<std::string, Known<std::optional<std::vector<std::string>>>> folders_;
  std::unordered_map<std::string, Known<std::vector<std::filesystem::path>>> files_;
  std::uint64_t status_calls_ = 0;
  std::uint64_t reads_ = 0;
};

}  // namespace keldra
