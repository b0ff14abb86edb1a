#pragma once
// For tests: stands in for the event loop. Answers posted by the job pool are
// collected and run on the test's own thread.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "base/test_util.h"
#include "lib/shell/job_pool.h"

namespace keldra::testing {

class Loop {
 public:
  PostToLoop poster() {
    return [this](std::function<void()> fn) {
      std::lock_guard lock(mu_);
      posted_.push_back(std::move(fn));
      ready_.notify_all();
    };
  }
  // Runs the next `count` posted functions, waiting for each.
  void run(std::size_t count = 1) {
    for (std::size_t done = 0; done < count; ++done) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mu_);
        ASSERT_TRUE(ready_.wait_for(lock, kPatience, [&] { return !posted_.empty(); }));
        fn = std::move(posted_.front());
        posted_.pop_front();
      }
      fn();
    }
  }

 private:
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace keldra::testing
