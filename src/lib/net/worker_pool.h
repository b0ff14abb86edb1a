#pragma once
// Threads running posted jobs in order of posting, so slow transfers never
// block the caller's thread. A thread is started whenever a job arrives and
// none is idle, up to a ceiling: a slow job never holds up the next one until
// that many run at once.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace keldra::net {

class WorkerPool {
 public:
  // At most `max_threads` workers (at least one), started as jobs need them.
  explicit WorkerPool(size_t max_threads);
  // Runs every job already posted, then joins the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job` for the next free worker. Callable from any thread, jobs
  // included. A job must not throw.
  void post(std::function<void()> job);

 private:
  void run();

  const size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace keldra::net
