#pragma once
// Work that must not run on the event-loop thread: a fixed set of threads
// taking jobs in order, each answer handed back to the event loop.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace keldra {

// Runs a function on the event-loop thread soon (GTK: an idle source).
using PostToLoop = std::function<void(std::function<void()>)>;

// A job's answer: JSON text, or an error text.
using JobResult = Result<std::string>;

class JobPool {
 public:
  JobPool(std::size_t threads, PostToLoop post);
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  // Runs `job` on a pool thread, then `done` with its answer on the event
  // loop. A job that throws answers a text saying that it failed. Answers
  // come in the order the jobs finish.
  void run(std::string name, std::function<JobResult()> job, std::function<void(JobResult)> done);

 private:
  void work();

  PostToLoop post_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace keldra
