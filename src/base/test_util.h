#pragma once
// What every C++ test shares: a temporary folder and an environment variable
// that undo themselves however the test ends, small file helpers, assertions
// on a Result that print its error text, and how long a test waits.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// Passes when `expr` (a Result) holds a value; otherwise fails the test with
// the expression and its error text. More text may be streamed after it.
#define KELDRA_RESULT_OK_(expr, fail)                                            \
  switch (0)                                                                     \
  case 0:                                                                        \
  default:                                                                       \
    if (const auto& keldra_result_ = (expr); keldra_result_.ok()) {              \
    } else                                                                       \
      fail() << #expr << " failed: " << keldra_result_.error()
#define EXPECT_OK(expr) KELDRA_RESULT_OK_(expr, ADD_FAILURE)
#define ASSERT_OK(expr) KELDRA_RESULT_OK_(expr, GTEST_FAIL)

namespace keldra::testing {

namespace fs = std::filesystem;

// How long a test waits for a state it checks before calling it a fault:
// generous, as a small busy machine or a sanitizer build may take many times
// its quiet time. A wait ends as soon as its state is there.
inline constexpr std::chrono::seconds kPatience{60};

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes, so a failed assertion leaves nothing behind.
// A folder that cannot be made ends the test program.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "keldra-test") {
    std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(templ.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = templ;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets (or, with nullptr, clears) an environment variable and restores the
// value it had when the object goes.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ScopedEnv(const char* name, const fs::path& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() { old_ ? setenv(name_.c_str(), old_->c_str(), 1) : unsetenv(name_.c_str()); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Writes `bytes` as the whole file, making its folders.
inline void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void append_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole file ("" when it cannot be read).
inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace keldra::testing
