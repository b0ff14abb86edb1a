#include "gameplay/capture/classified_lines.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

namespace keldra {
namespace {

// Large enough that handing a chunk over costs nothing beside classifying
// it; few enough in flight that memory stays at a few MB.
constexpr std::uint64_t kChunkLines = 2048;
constexpr std::size_t kDepth = 4;

}  // namespace

ClassifiedLines::ClassifiedLines(LogFile file, OwnerIdentity& owner)
    : file_(std::move(file)), owner_(owner) {
  try {
    reader_ = std::thread([this] { read_all(); });
  } catch (const std::system_error& e) {  // out of threads: this pass fails, the next tries again
    done_ = true;
    error_ = std::string("Cannot start reading the log: ") + e.what();
  }
}

ClassifiedLines::~ClassifiedLines() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
}

Result<bool> ClassifiedLines::next(ClassifiedChunk& chunk) {
  std::unique_lock lock(mutex_);
  // Emptied by the reader: its events' memory goes back to the thread that
  // allocated it, without contending for that thread's heap.
  if (chunk.lines > 0) {
    spare_.push_back(std::move(chunk));
    chunk = ClassifiedChunk{};
  }
  changed_.wait(lock, [&] { return !ready_.empty() || done_; });
  if (!ready_.empty()) {
    chunk = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return true;
  }
  if (!error_.empty()) return Error{error_};
  return false;
}

void ClassifiedLines::read_all() {
  std::string error;
  try {
    LineReader reader(file_);
    ClassifiedChunk chunk;
    LogLine line;
    bool more = true;
    while (more) {
      auto got = reader.next(line);
      if (!got) {
        error = got.error();
        more = false;
      } else if (!*got) {
        more = false;
      } else {
        ++chunk.lines;
        chunk.bytes += line.bytes;
        const auto now = std::chrono::system_clock::now();
        if (auto ev = classify_line(strip_line_break(line.text), now, owner_))
          chunk.events.push_back(std::move(*ev));
        if (chunk.lines < kChunkLines) continue;
      }
      if (chunk.lines == 0) break;
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return ready_.size() < kDepth || stop_; });
      if (stop_) return;
      ready_.push_back(std::move(chunk));
      chunk = ClassifiedChunk{};
      if (!spare_.empty()) {
        chunk = std::move(spare_.back());
        spare_.pop_back();
      }
      lock.unlock();
      changed_.notify_all();
      chunk.events.clear();
      chunk.lines = chunk.bytes = 0;
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  {
    std::lock_guard lock(mutex_);
    done_ = true;
    error_ = std::move(error);
  }
  changed_.notify_all();
}

}  // namespace keldra
