#pragma once
// The complete lines of an open log, read and classified on a thread of their
// own and handed over in chunks, so that classifying the next lines overlaps
// storing the last ones. Lines and events keep the order of the file.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "gameplay/capture/classifier.h"
#include "gameplay/capture/owner_identity.h"
#include "gameplay/capture/log_file.h"

namespace keldra {

// Lines read in a row: the events some of them carry, how many lines and
// their bytes, line breaks included.
struct ClassifiedChunk {
  std::vector<ParsedEvent> events;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
};

class ClassifiedLines {
 public:
  // Starts reading `file` from its current position, learning into and
  // redacting with `owner`, which the reader uses until next() gives false or
  // an error, or this is destroyed; when no thread can be started, next()
  // gives that error.
  ClassifiedLines(LogFile file, OwnerIdentity& owner);
  // Stops the reader wherever it is; lines not taken are dropped.
  ~ClassifiedLines();
  ClassifiedLines(const ClassifiedLines&) = delete;
  ClassifiedLines& operator=(const ClassifiedLines&) = delete;

  // true with `chunk` = the next lines (a chunk passed in is reused); false at
  // the end of the complete lines; the operating system's error text when a
  // read failed, and then at every later call.
  Result<bool> next(ClassifiedChunk& chunk);

 private:
  void read_all();

  LogFile file_;
  OwnerIdentity& owner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ClassifiedChunk> ready_;  // at most kDepth
  std::vector<ClassifiedChunk> spare_;  // taken chunks handed back for reuse
  bool done_ = false;  // the reader reached the end or failed
  bool stop_ = false;  // the owner is going away
  std::string error_;
  std::thread reader_;
};

}  // namespace keldra
