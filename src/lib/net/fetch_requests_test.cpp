#include "lib/net/fetch_requests.h"

#include <gtest/gtest.h>

#include <future>

#include "lib/config/url.h"
#include "lib/net/test_server.h"

namespace keldra::net {
namespace {

using testing::TestHttpsServer;

Result<std::string> admit_test(std::string_view address) {
  Result<config::Url> url = config::parse_url(address);
  if (!url || url->host != "127.0.0.1" || url->path.starts_with("/forbidden")) {
    return Error{"refused " + std::string(address)};
  }
  return config::url_text(*url);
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
};

class FetchRequestsTest : public ::testing::Test {
 protected:
  std::unique_ptr<FetchRequests> make_table() {
    HttpOptions options;
    options.ca_file = server.ca_file();
    return std::make_unique<FetchRequests>(admit_test, options, 2);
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
    ASSERT_TRUE(rid.ok()) << rid.error();
    rids.push_back(*rid);
  }
  std::vector<Answer<FetchResponse>> heads(kCount);
  for (int i = 0; i < kCount; ++i) table->send(rids[i], heads[i].callback());
  for (int i = 0; i < kCount; ++i) {
    Result<FetchResponse> head = heads[i].get();
    ASSERT_TRUE(head.ok()) << head.error();
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->status_text, "OK");
    EXPECT_EQ(head->url, server.url("/n/" + std::to_string(i)));
    Answer<std::string> body;
    table->read_body(head->response_rid, body.callback());
    Result<std::string> bytes = body.get();
    ASSERT_TRUE(bytes.ok()) << bytes.error();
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
    ASSERT_TRUE(response.ok()) << response.error();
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

}  // namespace
}  // namespace keldra::net
