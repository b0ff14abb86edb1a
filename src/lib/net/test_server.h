#pragma once
// Tests only: an HTTPS server on 127.0.0.1 with a certificate made at the
// first start (the same for every server of the process), serving fixed
// answers by path and logging every request it reads.

#include <openssl/ssl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace keldra::net::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct TestResponse {
  int status = 200;
  Headers headers;
  std::string body;
  // The body goes out 1 KiB every 20 ms (for at most 10 s) while the head
  // promises a megabyte: a transfer to cancel.
  bool trickle = false;
  // Hostile answers, without a Content-Length: a body that never ends (16 KiB
  // pieces as fast as the client reads), or one that drips `drip_bytes`
  // every 100 ms. Either goes on until the client hangs up or the server stops.
  bool endless = false;
  int drip_bytes = 0;
};

struct LoggedRequest {
  std::string method;
  std::string target;  // path and query as sent
  Headers headers;
  // The value of header `name` (any case), or "".
  std::string header(std::string_view name) const;
};

// `text` compressed, for Content-Encoding answers: gzip, and "deflate" in
// zlib's form (perhaps with a preset dictionary) or bare (as some servers send it).
std::string gzip(std::string_view text);
std::string deflate(std::string_view text, std::string_view dictionary = {});
std::string bare_deflate(std::string_view text);

class TestHttpsServer {
 public:
  TestHttpsServer();
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  // Answers requests for `path` (the target without its query) with
  // `response`; other paths get 404.
  void route(const std::string& path, TestResponse response);
  // "https://127.0.0.1:<port>" + path_and_query.
  std::string url(std::string_view path_and_query) const;
  int port() const { return port_; }
  // PEM file of the server's self-signed certificate: the CA to trust.
  const std::string& ca_file() const { return ca_file_; }

  std::vector<LoggedRequest> requests() const;
  std::vector<std::string> targets() const;
  void clear_requests();

 private:
  void accept_loop();
  void serve(int fd);

  SSL_CTX* tls_ = nullptr;
  std::string folder_;
  std::string ca_file_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, TestResponse> routes_;
  std::vector<LoggedRequest> log_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace keldra::net::testing
