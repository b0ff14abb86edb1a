/*
 * Tests the HTTPS client against a local TestHttpsServer with its own CA. Each case routes canned
 * answers, calls http_get or http_get_stream with admit_test and options() naming that CA, then
 * checks the result and the requests the server recorded. Recorded targets show which hops were
 * sent and that refused ones never were. Recorded headers show what the client offered: no cookie,
 * no user agent unless set, and its accept-encoding list.
 */
#include "lib/net/http_client.h"

#include <gtest/gtest.h>

#include "base/test_util.h"
#include "lib/config/allow_list.h"
#include "lib/config/url.h"
#include "lib/net/test_server.h"

namespace keldra::net {
namespace {

using testing::gzip;
using testing::TestHttpsServer;
using testing::TestResponse;


// Admits https addresses on the test server, except paths under /forbidden.
Status admit_test(const Address& address) {
  const config::Url& url = address.parts();
  if (url.scheme != "https" || url.host != "127.0.0.1" || config::path_matches("/forbidden*", url.path)) {
    return Error{"refused " + address.given()};
  }
  return {};
}

// Each test gets a fresh server; requests meant to reach it must use options(), since without its
// CA file verification fails.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpOptions options() const {
    HttpOptions o;
    o.ca_file = server.ca_file();
    return o;
  }
  TestHttpsServer server;
};

TEST_F(HttpClientTest, AnswersStatusHeadersAndBodyOfExactlyTheNormalisedAddress) {
  server.route("/files/data.txt", {200, {{"X-Test", "yes"}, {"Set-Cookie", "a=b"}}, "hello", false});
  // The ./ and old/../ segments are resolved when the address is parsed, so the server sees
  // /files/data.txt?x=1 and the head's url matches that.
  Result<HttpResponse> r = http_get(server.url("/files/./old/../data.txt?x=1"), admit_test, options());
  ASSERT_OK(r);
  EXPECT_EQ(r->head.status, 200);
  EXPECT_EQ(r->head.status_text, "OK");
  EXPECT_EQ(r->head.url, server.url("/files/data.txt?x=1"));
  // Content-Length 5 is reported because the answer has no content coding.
  EXPECT_EQ(r->head.content_length, 5u);
  EXPECT_EQ(r->body, "hello");
  bool found = false;
  for (const HttpHeader& h : r->head.headers) found = found || (h.name == "X-Test" && h.value == "yes");
  EXPECT_TRUE(found);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/files/data.txt?x=1");
  // Any non-empty list passes here; the exact list is checked in the coding test.
  EXPECT_NE(requests[0].header("accept-encoding"), "");
  EXPECT_EQ(requests[0].header("user-agent"), "");  // none unless configured
}

// The wiki client words each query its own way; the server must see each one
// byte for byte, never decoded or encoded again.
TEST_F(HttpClientTest, QueriesAreSentAsTheyAreWritten) {
  server.route("/api/blueprints", {200, {}, "{}", false});
  server.route("/api/game-versions", {200, {}, "{}", false});
  server.route("/api/blueprints/0a1b2c3d-0000-4000-8000-00000000abcd", {200, {}, "{}", false});
  // The escapes differ (%5B against a raw bracket, + against %20), and each target must reach the
  // server and the head's url unchanged.
  const std::string targets[] = {
      "/api/blueprints?page%5Bsize%5D=200&page%5Bnumber%5D=2&version=4.2+PTU%2B1",
      "/api/game-versions?page[size]=200",
      "/api/blueprints/0a1b2c3d-0000-4000-8000-00000000abcd?version=4.2%20PTU%2B1",
  };
  for (const std::string& target : targets) {
    // Cleared per target so targets() holds exactly this request.
    server.clear_requests();
    Result<HttpResponse> r = http_get(server.url(target), admit_test, options());
    ASSERT_TRUE(r.ok()) << target << ": " << r.error();
    EXPECT_EQ(r->head.url, server.url(target));
    EXPECT_EQ(server.targets(), std::vector<std::string>{target});
  }
}

TEST_F(HttpClientTest, StatusesAndContentCodings) {
  // A long run of one letter compresses well, so the wire length clearly differs from the decoded
  // one.
  const std::string text(2000, 'z');
  server.route("/missing", {404, {}, "nope", false});
  server.route("/gone", {410, {}, "", false});
  server.route("/packed", {200, {{"Content-Encoding", "gzip"}}, gzip(text), false});
  server.route("/deflated", {200, {{"Content-Encoding", "deflate"}}, testing::deflate(text), false});
  // Two gzip members back to back; the decoder must continue past the first member's end, giving
  // "one, " then the text.
  server.route("/members", {200, {{"Content-Encoding", "gzip"}}, gzip("one, ") + gzip(text), false});
  // Coded answers expect no content_length, since the header would count compressed bytes; uncoded
  // ones expect their own length, 4 for "nope" and 0 for the empty /gone.
  struct Case {
    const char* path;
    long status;
    const char* status_text;
    std::string body;
    std::optional<uint64_t> length;
  } cases[] = {
      {"/missing", 404, "Not Found", "nope", 4},
      {"/gone", 410, "Gone", "", 0},
      {"/packed", 200, "OK", text, std::nullopt},  // decoded; the length would count gzip bytes
      {"/deflated", 200, "OK", text, std::nullopt},
      {"/members", 200, "OK", "one, " + text, std::nullopt},
  };
  for (const Case& c : cases) {
    Result<HttpResponse> r = http_get(server.url(c.path), admit_test, options());
    ASSERT_TRUE(r.ok()) << c.path << ": " << r.error();
    EXPECT_EQ(r->head.status, c.status) << c.path;
    EXPECT_EQ(r->head.status_text, c.status_text) << c.path;
    EXPECT_EQ(r->body, c.body) << c.path;
    EXPECT_EQ(r->head.content_length, c.length) << c.path;
  }
}

// The program asks only for the codings it decodes itself; an answer in
// another, or one whose data is broken, fails with a text saying so.
TEST_F(HttpClientTest, AnswersInCodingsNotReadOrBrokenFailWithAText) {
  // br is not among the codings the program reads, so the head already marks the body unreadable
  // and the transfer stops at its first byte.
  server.route("/br", {200, {{"Content-Encoding", "br"}}, "\x1b\x03", false});
  server.route("/broken", {200, {{"Content-Encoding", "gzip"}}, "not gzip at all", false});
  // Whole as far as HTTP goes (its Content-Length is met): only the gzip stream says it was cut.
  const std::string packed = gzip(std::string(300000, 'x') + "the end");
  // Dropping the last 4 bytes cuts into the 8-byte gzip trailer while Content-Length still matches
  // what is sent, so only the decoder's finish notices.
  server.route("/cut", {200, {{"Content-Encoding", "gzip"}}, packed.substr(0, packed.size() - 4), false});
  // Errors are compared as prefixes; the /broken text stops where the decoder's own detail begins.
  struct Case {
    const char* path;
    std::string error;
  } cases[] = {
      {"/cut", "Request to " + server.url("/cut") +
                   " failed: the answer's gzip data ends before its stream does: the body was cut short."},
      {"/br", "Request to " + server.url("/br") +
                  " failed: the answer is encoded as \"br\", which the program does not read."},
      {"/broken", "Request to " + server.url("/broken") + " failed: the answer's gzip data is broken: "},
  };
  for (const Case& c : cases) {
    Result<HttpResponse> r = http_get(server.url(c.path), admit_test, options());
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().substr(0, c.error.size()), c.error) << c.path;
  }
  // front() is the first request of the loop, /cut: the client offers exactly the two codings it
  // decodes.
  EXPECT_EQ(server.requests().front().header("accept-encoding"), "gzip, deflate");
}

TEST_F(HttpClientTest, RedirectsAreFollowedByHandAndEachHopIsAdmittedFirst) {
  // An http address on the same port, so the refusal rests on the scheme alone.
  const std::string http_final = "http://127.0.0.1:" + std::to_string(server.port()) + "/final";
  // The relative Location resolves against /start to /next; the Set-Cookie must not come back on
  // later hops.
  server.route("/start", {302, {{"Location", "next"}, {"Set-Cookie", "session=1"}}, "", false});
  server.route("/next", {301, {{"Location", server.url("/final")}}, "", false});
  server.route("/final", {200, {}, "done", false});
  // From /a/b/dots the two ../ climb from /a/b/ to the root, giving /final?q=1.
  server.route("/a/b/dots", {303, {{"Location", "../../final?q=1"}}, "", false});
  server.route("/to-forbidden", {307, {{"Location", "/forbidden/secret"}}, "", false});
  // Never reached in a passing run: its body would show the refusal came after sending.
  server.route("/forbidden/secret", {200, {}, "leaked", false});
  server.route("/to-http", {308, {{"Location", http_final}}, "", false});
  // Redirects to itself forever; with the default 10 the client sends 11 requests, the first and
  // 10 hops, then fails.
  server.route("/loop", {302, {{"Location", "/loop"}}, "", false});
  struct Case {
    const char* start;
    std::string final_url;  // or, when `error` is set, a text the failure contains
    bool error;
    std::vector<std::string> sent;
  } cases[] = {
      {"/start", server.url("/final"), false, {"/start", "/next", "/final"}},
      {"/a/b/dots", server.url("/final?q=1"), false, {"/a/b/dots", "/final?q=1"}},
      {"/to-forbidden", "refused " + server.url("/forbidden/secret"), true, {"/to-forbidden"}},
      {"/to-http", "refused " + http_final, true, {"/to-http"}},
      {"/loop", "redirected more than 10 times", true, std::vector<std::string>(11, "/loop")},
  };
  // A refused hop is never sent, so sent lists only the requests before the refusal.
  for (const Case& c : cases) {
    server.clear_requests();
    Result<HttpResponse> r = http_get(server.url(c.start), admit_test, options());
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.start;
      EXPECT_NE(r.error().find(c.final_url), std::string::npos) << c.start << ": " << r.error();
    } else {
      ASSERT_TRUE(r.ok()) << c.start << ": " << r.error();
      EXPECT_EQ(r->head.url, c.final_url);
      EXPECT_EQ(r->body, "done");
    }
    EXPECT_EQ(server.targets(), c.sent) << c.start;
    // No request carries a cookie, the one after /start's Set-Cookie included.
    for (const auto& request : server.requests()) EXPECT_EQ(request.header("cookie"), "") << c.start;
  }
}

TEST_F(HttpClientTest, RefusedOrUnverifiedAddressesSendNoRequest) {
  server.route("/final", {200, {}, "done", false});
  const std::string http = "http://127.0.0.1:" + std::to_string(server.port()) + "/final";
  // A refused path, an http address and unparseable text each fail with a text naming the address.
  for (const std::string& address : {server.url("/forbidden/x"), http, std::string("not an address")}) {
    Result<HttpResponse> r = http_get(address, admit_test, options());
    ASSERT_FALSE(r.ok()) << address;
    EXPECT_NE(r.error().find(address), std::string::npos) << r.error();
  }
  // admit_https words its own refusal, checked whole.
  Result<HttpResponse> r = http_get(http, admit_https, options());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "The address " + http + " is not https.");

  // Without the test CA the server's certificate is not trusted.
  Result<HttpResponse> untrusted = http_get(server.url("/final"), admit_test, HttpOptions{});
  ASSERT_FALSE(untrusted.ok());
  EXPECT_NE(untrusted.error().find("certificate"), std::string::npos) << untrusted.error();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, ASlowBodyIsStoppedByCancelOrTimeLimit) {
  // The last field marks a slow answer; the checks below expect it to announce 1 MiB and deliver
  // less before it is stopped.
  server.route("/slow", {200, {}, "", true});
  {
    std::atomic<bool> cancel{false};
    std::optional<uint64_t> announced;
    size_t received = 0;
    StreamHandlers handlers;
    handlers.on_head = [&](const HttpHead& head) {
      announced = head.content_length;
      return true;
    };
    handlers.on_chunk = [&](std::string_view chunk) {
      received += chunk.size();
      cancel = true;  // as another thread would, once the body is flowing
      return true;
    };
    // on_progress reads the flag during the transfer, so the GET ends with kRequestCancelled after
    // some, but not all, of the body.
    Result<HttpHead> r = http_get_stream(server.url("/slow"), admit_test, options(), handlers, &cancel);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kRequestCancelled);
    EXPECT_EQ(announced, 1u << 20);
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, 1u << 20);
  }
  {
    HttpOptions limited = options();
    // 300 ms caps the whole GET, so the slow body ends with a timed-out failure.
    limited.time_limit = std::chrono::milliseconds(300);
    Result<HttpResponse> r = http_get(server.url("/slow"), admit_test, limited);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
  }
}

// A hostile listed service: each answer ends with its own text, having
// handed over no more than the limit (what a client would hold in memory).
TEST_F(HttpClientTest, HostileAnswersEndAtTheirLimits) {
  constexpr uint64_t kLimit = kMiB;
  // 16 MiB of zero bytes gzips to a small answer with no usable length, so only counting decoded
  // bytes catches it.
  server.route("/bomb", {200, {{"Content-Encoding", "gzip"}}, gzip(std::string(16 * kMiB, '\0')), false});
  server.route("/endless", {200, {}, "", false, true});
  // Uncoded, so its Content-Length of kLimit + 1 is the decoded length and the head alone exceeds
  // the limit before any chunk.
  server.route("/declared", {200, {}, std::string(kLimit + 1, 'x'), false});
  server.route("/drip", {200, {}, "", false, false, 10});
  server.route("/fast-drip", {200, {}, "", false, false, 4096});
  // A loaded machine can stall the fast drip past a short low-speed time,
  // so its case leaves only the overall limit to end it.
  constexpr std::chrono::seconds kShort{1}, kLong{30};
  // low_speed_time defaults to kShort, so /drip, under the 1024 bytes per second default, ends as
  // too slow; /fast-drip gets kLong, leaving the 2500 ms limit to end it.
  struct Case {
    const char* path;
    std::string error;  // a text the failure contains
    std::chrono::seconds low_speed_time = kShort;
  } cases[] = {
      {"/bomb", too_large_text(server.url("/bomb"), kLimit)},
      {"/endless", too_large_text(server.url("/endless"), kLimit)},
      {"/declared", too_large_text(server.url("/declared"), kLimit)},
      {"/drip", "too slow"},                // under 1 KiB/s for the low-speed time
      {"/fast-drip", "timed out", kLong},   // fast enough, but past the overall time limit
  };
  for (const Case& c : cases) {
    HttpOptions limited = options();
    limited.max_body_bytes = kLimit;
    limited.low_speed_time = c.low_speed_time;
    limited.time_limit = std::chrono::milliseconds(2500);
    uint64_t received = 0;
    StreamHandlers handlers;
    handlers.on_chunk = [&](std::string_view chunk) {
      received += chunk.size();
      return true;
    };
    // No on_head handler: only the chunk count and the failure text are checked.
    Result<HttpHead> r = http_get_stream(server.url(c.path), admit_test, limited, handlers);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.path << ": " << r.error();
    // offer refuses any piece larger than the remaining allowance before handing it on, so the
    // handler never sees more than the limit.
    EXPECT_LE(received, kLimit) << c.path;
  }
}

}  // namespace
}  // namespace keldra::net
