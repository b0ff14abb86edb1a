#include "lib/shell/job_pool.h"

#include <exception>

namespace keldra {

JobPool::JobPool(std::size_t threads, PostToLoop post) : post_(std::move(post)) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

JobPool::~JobPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void JobPool::run(std::string name, std::function<JobResult()> job,
                  std::function<void(JobResult)> done) {
  auto task = [this, name = std::move(name), job = std::move(job), done = std::move(done)]() mutable {
    JobResult result = Error{""};
    try {
      result = job();
    } catch (const std::exception& e) {
      result = Error{"the job " + name + " ended abnormally: " + e.what()};
    } catch (...) {
      result = Error{"the job " + name + " ended abnormally"};
    }
    post_([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
  };
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void JobPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace keldra
