/*
 * post() appends a job under the mutex and starts a worker only when queued jobs outnumber idle
 * workers and the ceiling allows. Each worker loops in run(), counting itself idle while it waits
 * for work. The destructor sets stopping_ and joins the workers, which return only once the queue
 * is empty.
 */
#include "lib/net/worker_pool.h"

namespace keldra::net {

WorkerPool::WorkerPool(size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

WorkerPool::~WorkerPool() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taken out under the lock, so the joins happen without holding the mutex that the workers
    // need to drain the queue.
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& t : threads) t.join();
}

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Every idle worker may already be woken for an earlier job: count them.
    if (!stopping_ && idle_ < jobs_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { run(); });
  }
  wake_.notify_one();
}

void WorkerPool::run() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopping, and nothing left
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace keldra::net
