#include "lib/shell/job_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

namespace keldra {
namespace {

using namespace std::chrono_literals;

// Stands in for the event loop: answers are collected and run here.
class Loop {
 public:
  void post(std::function<void()> fn) {
    std::lock_guard lock(mu_);
    posted_.push_back(std::move(fn));
    ready_.notify_all();
  }
  void run(std::size_t count) {
    for (std::size_t done = 0; done < count; ++done) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mu_);
        ASSERT_TRUE(ready_.wait_for(lock, 5s, [&] { return !posted_.empty(); }));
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

TEST(JobPool, AnswersInTheOrderJobsFinishOnTheLoop) {
  Loop loop;
  JobPool pool(2, [&](std::function<void()> fn) { loop.post(std::move(fn)); });
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::vector<std::string> answers;
  pool.run("slow", [gate] { gate.wait(); return JobResult(std::string("\"slow\"")); },
           [&](JobResult r) { answers.push_back(*r); });
  pool.run("quick", [] { return JobResult(std::string("\"quick\"")); },
           [&](JobResult r) { answers.push_back(*r); });
  loop.run(1);
  release.set_value();
  loop.run(1);
  EXPECT_EQ(answers, (std::vector<std::string>{"\"quick\"", "\"slow\""}));
}

TEST(JobPool, AFailingJobAnswersAText) {
  Loop loop;
  JobPool pool(1, [&](std::function<void()> fn) { loop.post(std::move(fn)); });
  std::string error;
  pool.run("get_gameplay_snapshot", []() -> JobResult { throw std::runtime_error("disk on fire"); },
           [&](JobResult r) { error = r.error(); });
  pool.run("plain", []() -> JobResult { return Error{"database is locked"}; }, [&](JobResult r) {
    EXPECT_EQ(r.error(), "database is locked");
  });
  loop.run(2);
  EXPECT_EQ(error, "the job get_gameplay_snapshot ended abnormally: disk on fire");
}

}  // namespace
}  // namespace keldra
