#include "lib/shell/job_pool.h"
#include "lib/shell/test_loop_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

namespace keldra {
namespace {

using namespace std::chrono_literals;

using testing::Loop;

TEST(JobPool, AnswersInTheOrderJobsFinishOnTheLoop) {
  Loop loop;
  JobPool pool(2, loop.poster());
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
  JobPool pool(1, loop.poster());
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
