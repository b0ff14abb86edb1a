// The page's fetch table against a loopback HTTPS server run in a child
// process (so its memory is not counted): how long one host's fetch waits
// while 40 answers of another host drip just above the speed floor, and the
// peak memory of 32 answers of 31 MiB read at once, as the page reads them;
// and the memory that 32 such answers take while the page has read none of
// them yet, plain and gzip-compressed (a few KiB on the wire each).
// Prints one JSON object.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/net/fetch_requests.h"
#include "lib/net/test_server.h"

namespace {

using namespace keldra;
using Clock = std::chrono::steady_clock;

// The child's servers: their ports, and the CA file they share.
struct Servers {
  pid_t pid = -1;
  int slow_port = 0;
  int quick_port = 0;
  std::string ca_file;
  int quit_fd = -1;  // closing it ends the child
};

Servers start_servers() {
  int ready[2], quit[2];
  if (pipe(ready) != 0 || pipe(quit) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(quit[1]);
    net::testing::TestHttpsServer slow, quick;
    slow.route("/drip", {200, {}, "", false, false, 200});  // 2000 bytes a second
    quick.route("/quick", {200, {}, "quick", false});
    const std::string big(31 * net::kMiB, 'b');
    quick.route("/big", {200, {}, big, false});
    quick.route("/gzip", {200, {{"Content-Encoding", "gzip"}}, net::testing::gzip(big), false});
    const std::string line =
        std::to_string(slow.port()) + " " + std::to_string(quick.port()) + " " + quick.ca_file() + "\n";
    if (write(ready[1], line.data(), line.size()) < 0) _exit(1);
    char byte;
    while (read(quit[0], &byte, 1) > 0) {
    }
    _exit(0);  // without joining connections still dripping
  }
  close(ready[1]);
  close(quit[0]);
  std::string line;
  char c;
  while (read(ready[0], &c, 1) == 1 && c != '\n') line += c;
  close(ready[0]);
  Servers s;
  s.pid = pid;
  s.quit_fd = quit[1];
  char ca[4096] = "";
  if (std::sscanf(line.c_str(), "%d %d %4095s", &s.slow_port, &s.quick_port, ca) != 3) std::exit(1);
  s.ca_file = ca;
  return s;
}

std::string url(int port, const std::string& path) { return "https://127.0.0.1:" + std::to_string(port) + path; }

// A figure of /proc/self/status ("VmHWM:" peak, "VmRSS:" now), in MiB.
long status_mib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size())) / 1024;
  }
  return -1;
}
long peak_rss_mib() { return status_mib("VmHWM:"); }

// fetch, send and read_body, as the page's bridge does: the body's size, the
// body itself dropped at once as the bridge hands it on; `rid` gets the
// request id.
std::future<Result<uint64_t>> get(net::FetchRequests& table, const std::string& address,
                                  uint64_t* rid = nullptr) {
  auto size = std::make_shared<std::promise<Result<uint64_t>>>();
  std::future<Result<uint64_t>> answer = size->get_future();
  Result<uint64_t> id = table.fetch(address);
  if (!id) {
    size->set_value(Error{id.error()});
    return answer;
  }
  if (rid) *rid = *id;
  table.send(*id, [&table, size](Result<net::FetchResponse> head) {
    if (!head) return size->set_value(Error{head.error()});
    table.read_body(head->response_rid, [size](Result<std::string> body) {
      size->set_value(body ? Result<uint64_t>(body->size()) : Result<uint64_t>(Error{body.error()}));
    });
  });
  return answer;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Unread {
  long rss_growth_mib = 0;  // while all 32 answers wait, none read
  int ok = 0;               // whole once read
};

// 32 answers of `address` sent at once; their bodies are read only once the
// bodies held have not grown for a second.
Unread unread_answers(const net::HttpOptions& options, const std::string& address) {
  const auto admit = [](const net::Address&) { return Status(); };
  net::FetchRequests table(admit, options);
  malloc_trim(0);  // what earlier rounds freed is not counted as taken here
  const long rss_before = status_mib("VmRSS:");
  std::vector<std::future<Result<net::FetchResponse>>> heads;
  for (int i = 0; i < 32; ++i) {
    auto head = std::make_shared<std::promise<Result<net::FetchResponse>>>();
    heads.push_back(head->get_future());
    Result<uint64_t> rid = table.fetch(address + "?n=" + std::to_string(i));
    if (!rid) std::exit(1);
    table.send(*rid, [head](Result<net::FetchResponse> r) { head->set_value(std::move(r)); });
  }
  std::vector<uint64_t> response_rids;
  for (auto& head : heads) {
    Result<net::FetchResponse> r = head.get();
    if (!r) std::fprintf(stderr, "unread: %s\n", r.error().c_str());
    response_rids.push_back(r ? r->response_rid : 0);
  }
  for (uint64_t held = 1, last = 0; held != last;) {
    last = held;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    held = table.most_held_bytes();
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // what the transfers decode beside it
  Unread out;
  out.rss_growth_mib = status_mib("VmRSS:") - rss_before;
  std::vector<std::future<Result<std::string>>> bodies;
  for (uint64_t response_rid : response_rids) {
    auto body = std::make_shared<std::promise<Result<std::string>>>();
    bodies.push_back(body->get_future());
    table.read_body(response_rid, [body](Result<std::string> r) { body->set_value(std::move(r)); });
  }
  for (auto& body : bodies) {
    Result<std::string> r = body.get();
    if (!r) std::fprintf(stderr, "unread: %s\n", r.error().c_str());
    out.ok += r.ok() && r->size() == 31 * net::kMiB;
  }
  return out;
}

}  // namespace

int main() {
  Servers servers = start_servers();
  net::HttpOptions options;
  options.ca_file = servers.ca_file;
  const auto admit = [](const net::Address&) { return Status(); };

  double quick_ms = 0;
  {
    options.time_limit = std::chrono::seconds(20);  // how long a queued fetch could wait at most
    net::FetchRequests table(admit, options);
    std::vector<uint64_t> slow_rids(40);
    std::vector<std::future<Result<uint64_t>>> slow;
    for (uint64_t& rid : slow_rids) slow.push_back(get(table, url(servers.slow_port, "/drip"), &rid));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // every drip under way
    const Clock::time_point start = Clock::now();
    Result<uint64_t> quick = get(table, url(servers.quick_port, "/quick")).get();
    quick_ms = ms_since(start);
    if (!quick) std::fprintf(stderr, "quick: %s\n", quick.error().c_str());
    for (uint64_t rid : slow_rids) table.cancel(rid);
  }

  const long rss_before = peak_rss_mib();
  double large_ms = 0;
  int large_ok = 0;
  {
    options.time_limit = std::chrono::seconds(120);
    net::FetchRequests table(admit, options);
    const Clock::time_point start = Clock::now();
    std::vector<std::future<Result<uint64_t>>> large;
    for (int i = 0; i < 32; ++i) {
      large.push_back(get(table, url(servers.quick_port, "/big?n=" + std::to_string(i))));
    }
    for (auto& answer : large) {
      Result<uint64_t> size = answer.get();
      if (!size) std::fprintf(stderr, "large: %s\n", size.error().c_str());
      large_ok += size.ok() && *size == 31 * net::kMiB;
    }
    large_ms = ms_since(start);
  }
  const long rss_after = peak_rss_mib();

  options.time_limit = std::chrono::seconds(120);
  const Unread plain = unread_answers(options, url(servers.quick_port, "/big"));
  const Unread gzip = unread_answers(options, url(servers.quick_port, "/gzip"));

  close(servers.quit_fd);
  waitpid(servers.pid, nullptr, 0);
  std::printf(
      "{\"quick_fetch_behind_40_drips_ms\": %.1f, \"large_answers_ok\": %d, \"large_answers_ms\": %.0f, "
      "\"peak_rss_mib_before_large\": %ld, \"peak_rss_mib_after_large\": %ld, "
      "\"unread_plain_rss_growth_mib\": %ld, \"unread_plain_ok\": %d, "
      "\"unread_gzip_rss_growth_mib\": %ld, \"unread_gzip_ok\": %d}\n",
      quick_ms, large_ok, large_ms, rss_before, rss_after, plain.rss_growth_mib, plain.ok, gzip.rss_growth_mib,
      gzip.ok);
}
