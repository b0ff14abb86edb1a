#include "lib/net/fetch_requests.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "base/test_util.h"
#include "lib/config/allow_list.h"
#include "lib/net/test_server.h"

namespace keldra::net {
namespace {

using testing::gzip;
using testing::TestHttpsServer;

Status admit_test(const Address& address) {
  const config::Url& url = address.parts();
  if (url.scheme != "https" || url.host != "127.0.0.1" || config::path_matches("/forbidden*", url.path)) {
    return Error{"refused " + address.given()};
  }
  return {};
}

// Waits for one callback's answer.
template <class T>
struct Answer {
  std::promise<Result<T>> promise;
  std::future<Result<T>> future = promise.get_future();
  std::function<void(Result<T>)> callback() {
    return [this](Result<T> r) { promise.set_value(std::move(r)); };
  }
  Result<T> get() { return future.get(); }
  // Within the tests' patience, so only a fault misses it.
  bool arrives() { return future.wait_for(keldra::testing::kPatience) == std::future_status::ready; }
};

// Waits until `holds` is true, within the same patience.
bool eventually(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + keldra::testing::kPatience;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Sends request `rid` and waits for its head.
Result<FetchResponse> send_and_wait(FetchRequests& table, uint64_t rid) {
  Answer<FetchResponse> head;
  table.send(rid, head.callback());
  return head.get();
}

// Fetches and sends `url`, waits for its head and asks for its body, which
// `body` then gets: the request id.
Result<uint64_t> read_when_in(FetchRequests& table, const std::string& url, Answer<std::string>& body) {
  Result<uint64_t> rid = table.fetch(url);
  if (!rid) return rid;
  Result<FetchResponse> head = send_and_wait(table, *rid);
  if (!head) return Error{head.error()};
  table.read_body(head->response_rid, body.callback());
  return rid;
}

class FetchRequestsTest : public ::testing::Test {
 protected:
  // Options trusting the server, with these limits for each fetch.
  HttpOptions limited(uint64_t max_body, std::chrono::milliseconds time_limit) const {
    HttpOptions options;
    options.ca_file = server.ca_file();
    options.max_body_bytes = max_body;
    options.time_limit = time_limit;
    return options;
  }
  std::unique_ptr<FetchRequests> make_table() {
    HttpOptions options;
    options.ca_file = server.ca_file();
    return std::make_unique<FetchRequests>(admit_test, options);
  }
  TestHttpsServer server;
};

TEST_F(FetchRequestsTest, FetchSendAndReadBodiesOfSeveralRequestsAtOnce) {
  auto table = make_table();
  constexpr int kCount = 6;
  std::vector<uint64_t> rids;
  for (int i = 0; i < kCount; ++i) {
    server.route("/n/" + std::to_string(i),
                 {200, {{"X-N", std::to_string(i)}}, "body " + std::to_string(i), false});
    Result<uint64_t> rid = table->fetch(server.url("/n/./" + std::to_string(i)));
    ASSERT_OK(rid);
    rids.push_back(*rid);
  }
  std::vector<Answer<FetchResponse>> heads(kCount);
  for (int i = 0; i < kCount; ++i) table->send(rids[i], heads[i].callback());
  for (int i = 0; i < kCount; ++i) {
    Result<FetchResponse> head = heads[i].get();
    ASSERT_OK(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->status_text, "OK");
    EXPECT_EQ(head->url, server.url("/n/" + std::to_string(i)));
    Answer<std::string> body;
    table->read_body(head->response_rid, body.callback());
    Result<std::string> bytes = body.get();
    ASSERT_OK(bytes);
    EXPECT_EQ(*bytes, "body " + std::to_string(i));

    Answer<std::string> again;  // a read body is forgotten
    table->read_body(head->response_rid, again.callback());
    EXPECT_FALSE(again.get().ok());
  }
  Answer<FetchResponse> resent;
  table->send(rids[0], resent.callback());
  EXPECT_FALSE(resent.get().ok());
}

TEST_F(FetchRequestsTest, RefusedCancelledOrUnknownRequestsSendNothing) {
  auto table = make_table();
  Result<uint64_t> refused = table->fetch(server.url("/forbidden/a"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "refused " + server.url("/forbidden/a"));

  Result<uint64_t> rid = table->fetch(server.url("/a"));
  ASSERT_TRUE(rid.ok());
  table->cancel(*rid);
  Answer<FetchResponse> after_cancel, unknown;
  table->send(*rid, after_cancel.callback());
  table->send(9999, unknown.callback());
  EXPECT_FALSE(after_cancel.get().ok());
  EXPECT_EQ(unknown.get().error(), "There is no request 9999 waiting to be sent.");
  table->cancel(9999);  // ignored
  table->cancel_body(9999);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(FetchRequestsTest, AStoppedBodyAnswersAWaitingReadWithCancelled) {
  server.route("/slow", {200, {}, "", true});
  enum class Stop { kCancelRequest, kCancelBody, kDestroyTable };
  for (Stop stop : {Stop::kCancelRequest, Stop::kCancelBody, Stop::kDestroyTable}) {
    auto table = make_table();
    Result<uint64_t> rid = table->fetch(server.url("/slow"));
    ASSERT_TRUE(rid.ok());
    Answer<FetchResponse> head;
    table->send(*rid, head.callback());
    Result<FetchResponse> response = head.get();
    ASSERT_OK(response);
    Answer<std::string> body;
    table->read_body(response->response_rid, body.callback());
    if (stop == Stop::kCancelRequest) table->cancel(*rid);
    if (stop == Stop::kCancelBody) table->cancel_body(response->response_rid);
    if (stop == Stop::kDestroyTable) table.reset();
    Result<std::string> bytes = body.get();
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(), kRequestCancelled);
  }
}

// Dripping answers hold their transfers, never the fetches after them.
TEST_F(FetchRequestsTest, SlowAnswersDoNotHoldUpOtherFetches) {
  server.route("/drip", {200, {}, "", false, false, 1});
  server.route("/quick", {200, {}, "quick", false});
  constexpr int kSlow = 8;
  std::vector<Answer<FetchResponse>> slow_heads(kSlow);
  std::vector<Answer<std::string>> slow_bodies(kSlow);
  std::vector<uint64_t> slow_rids;
  HttpOptions options;
  options.ca_file = server.ca_file();
  FetchRequests table(admit_test, options);  // the page's own pool; ends before the answers
  for (int i = 0; i < kSlow; ++i) {
    Result<uint64_t> rid = table.fetch(server.url("/drip"));
    ASSERT_TRUE(rid.ok());
    slow_rids.push_back(*rid);
    table.send(*rid, slow_heads[i].callback());
  }
  for (int i = 0; i < kSlow; ++i) {  // every drip is under way
    Result<FetchResponse> head = slow_heads[i].get();
    ASSERT_OK(head);
    table.read_body(head->response_rid, slow_bodies[i].callback());
  }
  Result<uint64_t> quick = table.fetch(server.url("/quick"));
  ASSERT_TRUE(quick.ok());
  Answer<FetchResponse> head;
  table.send(*quick, head.callback());
  Result<FetchResponse> response = head.get();
  ASSERT_OK(response);
  Answer<std::string> body;
  table.read_body(response->response_rid, body.callback());
  Result<std::string> quick_body = body.get();
  ASSERT_OK(quick_body);
  EXPECT_EQ(*quick_body, "quick");
  for (int i = 0; i < kSlow; ++i) {
    EXPECT_EQ(slow_bodies[i].future.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    table.cancel(slow_rids[i]);
  }
  for (int i = 0; i < kSlow; ++i) EXPECT_EQ(slow_bodies[i].get().error(), kRequestCancelled);
}

// A page fetch takes at most 32 MiB once decoded, however small on the wire.
TEST_F(FetchRequestsTest, APageFetchStopsAtItsDecodedLimit) {
  std::string zeros(kPageFetchMaxBytes + kMiB, '\0');
  server.route("/bomb", {200, {{"Content-Encoding", "gzip"}}, gzip(zeros), false});
  zeros = std::string();
  HttpOptions options;
  options.ca_file = server.ca_file();
  FetchRequests table(admit_test, options);
  Result<uint64_t> rid = table.fetch(server.url("/bomb"));
  ASSERT_TRUE(rid.ok());
  Answer<FetchResponse> head;
  table.send(*rid, head.callback());
  Result<FetchResponse> response = head.get();
  ASSERT_OK(response);
  Answer<std::string> body;
  table.read_body(response->response_rid, body.callback());
  Result<std::string> bytes = body.get();
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error(), "The answer from " + server.url("/bomb") + " is larger than 32 MiB.");
}

// Forty answers from one host dripping above the speed floor hold no
// thread and no queue: another host's fetch answers while every one of them
// is still arriving, and each still ends by its time limit.
TEST_F(FetchRequestsTest, ASlowHostDoesNotHoldUpAnotherHost) {
  TestHttpsServer slow;
  // 4000 bytes a second: past the floor even when a loaded machine stretches the pauses
  slow.route("/drip", {200, {}, "", false, false, 400});
  server.route("/quick", {200, {}, "quick", false});
  constexpr int kSlow = 40;
  std::atomic<int> ended{0};
  std::vector<Answer<FetchResponse>> heads(kSlow);
  std::vector<Answer<std::string>> bodies(kSlow);
  Answer<FetchResponse> head;
  Answer<std::string> body;
  int ended_before_quick = -1;
  HttpOptions options;
  options.ca_file = server.ca_file();  // the same certificate as the slow host's
  // Longer than the time limit: a loaded machine's stalls must not end a drip as too slow.
  options.low_speed_time = std::chrono::seconds(30);
  options.time_limit = std::chrono::seconds(12);
  FetchRequests table(admit_test, options);  // after the answers: ends first
  for (int i = 0; i < kSlow; ++i) {
    Result<uint64_t> rid = table.fetch(slow.url("/drip"));
    ASSERT_OK(rid);
    table.send(*rid, heads[i].callback());
  }
  for (int i = 0; i < kSlow; ++i) {  // every drip is under way
    ASSERT_TRUE(heads[i].arrives());
    Result<FetchResponse> head = heads[i].get();
    ASSERT_OK(head);
    table.read_body(head->response_rid, [&, i](Result<std::string> body) {
      ++ended;
      bodies[i].promise.set_value(std::move(body));
    });
  }

  Result<uint64_t> quick = table.fetch(server.url("/quick"));
  ASSERT_OK(quick);
  table.send(*quick, head.callback());
  ASSERT_TRUE(head.arrives());
  Result<FetchResponse> response = head.get();
  ASSERT_OK(response);
  table.read_body(response->response_rid, [&](Result<std::string> r) {
    ended_before_quick = ended;
    body.promise.set_value(std::move(r));
  });
  ASSERT_TRUE(body.arrives());
  EXPECT_EQ(body.get().value(), "quick");
  EXPECT_EQ(ended_before_quick, 0);

  for (Answer<std::string>& drip : bodies) {
    ASSERT_TRUE(drip.arrives());
    Result<std::string> r = drip.get();
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
  }
}

// Thirty-two large answers at once, each read as soon as its head is in (as
// the page does): every body arrives whole, while the bodies held together
// never pass the bound, however many are under way.
TEST_F(FetchRequestsTest, LargeAnswersAtOnceStayWithinTheHeldBound) {
  constexpr uint64_t kBound = 8 * kMiB;
  const std::string big(3 * kMiB, 'b');
  server.route("/big", {200, {}, big, false});
  constexpr int kCount = 32;
  std::vector<Answer<FetchResponse>> heads(kCount);
  std::vector<Answer<std::string>> bodies(kCount);
  FetchRequests table(admit_test, limited(4 * kMiB, kPageFetchTimeLimit), kBound);
  for (int i = 0; i < kCount; ++i) {
    Result<uint64_t> rid = table.fetch(server.url("/big?n=" + std::to_string(i)));
    ASSERT_OK(rid);
    table.send(*rid, [&, i](Result<FetchResponse> head) {
      if (head) table.read_body(head->response_rid, bodies[i].callback());
      heads[i].promise.set_value(std::move(head));
    });
  }
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(heads[i].arrives());
    ASSERT_OK(heads[i].get());
    ASSERT_TRUE(bodies[i].arrives());
    Result<std::string> body = bodies[i].get();
    ASSERT_OK(body);
    EXPECT_TRUE(*body == big) << i << ": " << body->size() << " bytes";
  }
  EXPECT_LE(table.most_held_bytes(), kBound);
  EXPECT_GE(table.most_held_bytes(), big.size());
}

// Bodies that are never read keep their room: the next answer waits for it
// (paused, not buffered), until its time limit ends it with a text that says
// why. The unread body is still whole.
TEST_F(FetchRequestsTest, AnAnswerWithNoRoomWaitsAndThenFailsWithAClearText) {
  const std::string part(600 * 1024, 'p');
  server.route("/part", {200, {}, part, false});
  HttpOptions options = limited(kMiB, std::chrono::seconds(3));
  options.low_speed_time = std::chrono::seconds(1);  // a paused transfer is not too slow
  Answer<std::string> first_body, second_body;
  FetchRequests table(admit_test, options, kMiB);

  Result<uint64_t> first = table.fetch(server.url("/part?first"));
  Result<uint64_t> second = table.fetch(server.url("/part?second"));
  ASSERT_OK(first);
  ASSERT_OK(second);
  Result<FetchResponse> first_head = send_and_wait(table, *first);  // the oldest, before the second is sent
  ASSERT_OK(first_head);
  Result<FetchResponse> second_head = send_and_wait(table, *second);
  ASSERT_OK(second_head);
  table.read_body(second_head->response_rid, second_body.callback());
  ASSERT_TRUE(second_body.arrives());
  EXPECT_EQ(second_body.get().error(), "The answer from " + server.url("/part?second") +
                                           " waited too long for room: the answers being fetched may hold "
                                           "1 MiB together.");
  table.read_body(first_head->response_rid, first_body.callback());
  Result<std::string> bytes = first_body.get();
  ASSERT_OK(bytes);
  EXPECT_TRUE(*bytes == part);
  EXPECT_LE(table.most_held_bytes(), kMiB);
}

// The body that arrived first keeps the room it may take, even when a request
// fetched before it gets its head later: else each would wait for the other.
TEST_F(FetchRequestsTest, ALaterHeadNeverTakesTheRoomOfTheFirstBody) {
  const std::string part(600 * 1024, 'p');
  server.route("/part", {200, {}, part, false});
  server.route("/flow", {200, {}, "", false, false, 64 * 1024});  // on until its limit
  Answer<std::string> part_body, flow_body;
  FetchRequests table(admit_test, limited(kMiB, std::chrono::seconds(20)), kMiB);

  Result<uint64_t> early = table.fetch(server.url("/part"));
  Result<uint64_t> flow = table.fetch(server.url("/flow"));
  ASSERT_OK(early);
  ASSERT_OK(flow);
  Result<FetchResponse> flow_head = send_and_wait(table, *flow);
  ASSERT_OK(flow_head);
  table.read_body(flow_head->response_rid, flow_body.callback());
  ASSERT_TRUE(eventually([&] { return table.most_held_bytes() > kMiB - part.size(); }));

  Result<FetchResponse> part_head = send_and_wait(table, *early);
  ASSERT_OK(part_head);
  table.read_body(part_head->response_rid, part_body.callback());
  ASSERT_TRUE(flow_body.arrives());
  EXPECT_EQ(flow_body.get().error(), too_large_text(server.url("/flow"), kMiB));
  ASSERT_TRUE(part_body.arrives());
  Result<std::string> bytes = part_body.get();
  ASSERT_OK(bytes);
  EXPECT_TRUE(*bytes == part);
  EXPECT_LE(table.most_held_bytes(), kMiB);
}

// Thirty-two compressed answers, a few KiB on the wire and megabytes once
// decoded, whose heads are in and whose bodies nobody reads yet: what they
// hold together stays within the bound (the decoder makes nothing the bound
// has no room for), and each body is whole once read.
TEST_F(FetchRequestsTest, CompressedAnswersWaitingUnreadStayWithinTheHeldBound) {
  constexpr uint64_t kBound = 8 * kMiB;
  const std::string big(3 * kMiB, 'z');
  server.route("/gzip", {200, {{"Content-Encoding", "gzip"}}, gzip(big), false});
  server.route("/deflate", {200, {{"Content-Encoding", "deflate"}}, testing::deflate(big), false});
  constexpr int kCount = 32;
  FetchRequests table(admit_test, limited(4 * kMiB, kPageFetchTimeLimit), kBound);
  std::vector<Answer<FetchResponse>> heads(kCount);
  for (int i = 0; i < kCount; ++i) {
    Result<uint64_t> rid = table.fetch(server.url((i % 2 ? "/gzip?n=" : "/deflate?n=") + std::to_string(i)));
    ASSERT_OK(rid);
    table.send(*rid, heads[i].callback());
  }
  std::vector<uint64_t> response_rids;
  for (Answer<FetchResponse>& head : heads) {
    ASSERT_TRUE(head.arrives());
    Result<FetchResponse> response = head.get();
    ASSERT_OK(response);
    response_rids.push_back(response->response_rid);
  }
  ASSERT_TRUE(eventually([&] { return table.most_held_bytes() >= kBound - kMiB; }));
  EXPECT_LE(table.most_held_bytes(), kBound);
  std::vector<Answer<std::string>> bodies(kCount);  // read all at once, as the page does
  for (int i = 0; i < kCount; ++i) table.read_body(response_rids[i], bodies[i].callback());
  for (Answer<std::string>& body : bodies) {
    ASSERT_TRUE(body.arrives());
    Result<std::string> bytes = body.get();
    ASSERT_OK(bytes);
    EXPECT_TRUE(*bytes == big) << bytes->size() << " bytes";
  }
  EXPECT_LE(table.most_held_bytes(), kBound);
}

// The oldest answer, near its limit and still trickling in, keeps its own
// room and takes none of the others': another host's answer of a megabyte
// comes whole while the oldest is still arriving.
TEST_F(FetchRequestsTest, ANearLimitTricklingAnswerDoesNotHoldAnotherHostsAnswer) {
  constexpr uint64_t kLimit = 2 * kMiB;
  TestHttpsServer other;
  // 4000 bytes a second after its first 1.5 MiB: past the speed floor, and
  // minutes from its limit.
  server.route("/hog", {200, {}, std::string(kLimit - kMiB / 2, 'h'), false, false, 400});
  const std::string answer(kMiB, 'a');
  other.route("/answer", {200, {}, answer, false});
  FetchRequests table(admit_test, limited(kLimit, kPageFetchTimeLimit), 2 * kLimit);

  Answer<std::string> hog_body, body;
  Result<uint64_t> hog = read_when_in(table, server.url("/hog"), hog_body);
  ASSERT_OK(hog);
  ASSERT_TRUE(eventually([&] { return table.most_held_bytes() > kLimit - kMiB / 2; }));

  ASSERT_OK(read_when_in(table, other.url("/answer"), body));
  ASSERT_TRUE(body.arrives());
  Result<std::string> bytes = body.get();
  ASSERT_OK(bytes);
  EXPECT_TRUE(*bytes == answer);

  table.cancel(*hog);
  EXPECT_EQ(hog_body.get().error(), kRequestCancelled);  // it was still arriving
  EXPECT_LE(table.most_held_bytes(), 2 * kLimit);
}

}  // namespace
}  // namespace keldra::net
