/*
 * Runs an HTTPS test server on a loopback port. The constructor reuses one process-wide key and
 * self-signed certificate, writes it as a CA file, binds a free port and starts an accept thread
 * that spawns a thread per connection. Each connection thread reads the request head, logs it and
 * looks up its route under the shared mutex. It then writes a fixed, trickling, endless or
 * dripping answer. stop_, set by the destructor, ends every loop so all threads can be joined.
 */
#include "lib/net/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "lib/net/reason_phrase.h"

namespace keldra::net::testing {
namespace {

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test server: ") + what);
}

std::string lower(std::string_view s) {
  std::string out(s);
  // ASCII-only lowering: 'A' to 'Z' shift by 32, and all other bytes stay unchanged.
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

// A self-signed certificate for 127.0.0.1, usable as its own CA.
X509* make_certificate(EVP_PKEY* key) {
  X509* cert = X509_new();
  // Version value 2 means X.509 v3, which the extensions below need; validity runs from an hour
  // ago to a day ahead to tolerate clock skew.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                             -1, -1, 0);
  // Issuer equals subject, making the certificate self-signed; with CA:TRUE it can be trusted as
  // its own CA, and the IP alternative name lets clients verify 127.0.0.1.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  const std::pair<int, const char*> extensions[] = {{NID_basic_constraints, "critical,CA:TRUE"},
                                                    {NID_subject_key_identifier, "hash"},
                                                    {NID_subject_alt_name, "IP:127.0.0.1"}};
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    require(ext != nullptr, "certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  require(X509_sign(cert, key, EVP_sha256()) > 0, "signing the certificate");
  return cert;
}

bool write_all(SSL* ssl, std::string_view bytes) {
  while (!bytes.empty()) {
    // Loops over partial writes; any n <= 0, such as from a peer that hung up, ends with false.
    const int n = SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

namespace {

// `text` compressed in zlib's form, gzip's (window bits 15 + 16) or bare (-15).
std::string compress(std::string_view text, int window_bits, std::string_view dictionary = {}) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  if (!dictionary.empty()) {
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
  }
  // deflateBound plus 32 bytes of headroom lets one Z_FINISH call finish the stream; total_out
  // then trims the buffer to the real size.
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string gzip(std::string_view text) { return compress(text, 15 + 16); }
std::string deflate(std::string_view text, std::string_view dictionary) { return compress(text, 15, dictionary); }
std::string bare_deflate(std::string_view text) { return compress(text, -15); }

std::string LoggedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // Case-insensitive match; the first header with that name wins, and a missing one gives "".
    if (lower(key) == lower(name)) return value;
  }
  return "";
}

TestHttpsServer::TestHttpsServer() {
  std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test
  std::string tmpl = (std::filesystem::temp_directory_path() / "keldra-tls-XXXXXX").string();
  require(mkdtemp(tmpl.data()) != nullptr, "temporary folder");
  folder_ = tmpl;
  ca_file_ = folder_ + "/ca.pem";

  // One certificate for every server of the process, so one CA file trusts
  // several servers as several hosts.
  static EVP_PKEY* const key = EVP_EC_gen("P-256");
  require(key != nullptr, "key");
  // Like the key, the certificate is made only once, on the first construction; later servers
  // write the same certificate to their own ca.pem.
  static X509* const cert = make_certificate(key);
  FILE* pem = std::fopen(ca_file_.c_str(), "w");
  require(pem != nullptr && PEM_write_X509(pem, cert) == 1, "writing the certificate");
  std::fclose(pem);
  tls_ = SSL_CTX_new(TLS_server_method());
  require(SSL_CTX_use_certificate(tls_, cert) == 1 && SSL_CTX_use_PrivateKey(tls_, key) == 1, "TLS context");

  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed address has port 0, so bind takes a free port, which getsockname then reads back
  // for port_.
  require(bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              listen(listen_fd_, 64) == 0 &&
              getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
          "listening socket");
  port_ = ntohs(address.sin_port);
  // Started last, once the socket, TLS context and port are ready for accept_loop and serve.
  acceptor_ = std::thread([this] { accept_loop(); });
}

TestHttpsServer::~TestHttpsServer() {
  // stop_ ends the 20 ms poll loop and the trickle, endless and drip loops, so both joins return;
  // the acceptor is joined first because it alone adds to connections_.
  stop_ = true;
  acceptor_.join();
  for (std::thread& t : connections_) t.join();
  close(listen_fd_);
  SSL_CTX_free(tls_);
  std::filesystem::remove_all(folder_);
}

void TestHttpsServer::route(const std::string& path, TestResponse response) {
  // Under the mutex because connection threads read routes_; a second call for the same path
  // replaces the earlier answer.
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::string TestHttpsServer::url(std::string_view path_and_query) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path_and_query);
}

std::vector<LoggedRequest> TestHttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<std::string> TestHttpsServer::targets() const {
  std::vector<std::string> out;
  for (const LoggedRequest& r : requests()) out.push_back(r.target);
  return out;
}

void TestHttpsServer::clear_requests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void TestHttpsServer::accept_loop() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 20 ms timeout bounds how long stop_ goes unseen; a failed accept is skipped.
    if (poll(&p, 1, 20) <= 0) continue;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void TestHttpsServer::serve(int fd) {
  // Long enough for a loaded client with many handshakes at once, and for one
  // that pauses an answer while others are read.
  const timeval timeout{300, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  SSL* ssl = SSL_new(tls_);
  SSL_set_fd(ssl, fd);
  std::string request;
  if (SSL_accept(ssl) == 1) {
    char buffer[4096];
    // Reads only until the blank line ending the head, or 64 KiB; a request body is never read. A
    // failed handshake leaves request empty, so nothing is logged or answered.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
  }
  const size_t head_end = request.find("\r\n\r\n");
  if (head_end != std::string::npos) {
    LoggedRequest logged;
    // The head keeps the last header's CRLF, so every line parsed below ends in one.
    std::string_view head = std::string_view(request).substr(0, head_end + 2);
    const size_t line_end = head.find("\r\n");
    const std::string_view line = head.substr(0, line_end);
    const size_t space = line.find(' ');
    logged.method = line.substr(0, space);
    // The target lies between the first and last spaces: for "GET /a?b=1 HTTP/1.1" they are at 3
    // and 10, giving "/a?b=1".
    logged.target = line.substr(space + 1, line.rfind(' ') - space - 1);
    head.remove_prefix(line_end + 2);
    while (!head.empty()) {
      const size_t end = head.find("\r\n");
      const std::string_view h = head.substr(0, end);
      const size_t colon = h.find(':');
      std::string_view value = h.substr(colon + 1);
      while (value.starts_with(' ')) value.remove_prefix(1);
      logged.headers.emplace_back(h.substr(0, colon), value);
      head.remove_prefix(end + 2);
    }
    TestResponse response{404, {}, "not found", false};
    {
      std::lock_guard lock(mutex_);
      // Routes match the target without its query; the log entry is added under the same lock.
      auto it = routes_.find(logged.target.substr(0, logged.target.find('?')));
      if (it != routes_.end()) response = it->second;
      log_.push_back(std::move(logged));
    }
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                      std::string(reason_phrase(response.status)) + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    const bool unbounded = response.endless || response.drip_bytes > 0;
    if (!unbounded) {
      // trickle promises 1 << 20 = 1048576 bytes but sends at most 500 × 1024 = 512000, so the
      // client never sees the body complete.
      out += "Content-Length: " + std::to_string(response.trickle ? 1 << 20 : response.body.size()) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    // For trickle the stored body is not sent; the x pieces below take its place.
    const bool sent = write_all(ssl, out) && (response.trickle || write_all(ssl, response.body));
    if (sent && response.trickle) {
      const std::string piece(1024, 'x');
      // 500 pieces 20 ms apart last about 10 s; the loop ends early when the server stops or a
      // write fails.
      for (int i = 0; i < 500 && !stop_ && write_all(ssl, piece); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else if (response.endless) {
      const std::string piece(16384, 'e');
      while (!stop_ && write_all(ssl, piece)) {
      }
    } else if (response.drip_bytes > 0) {
      const std::string piece(static_cast<size_t>(response.drip_bytes), 'd');
      while (!stop_ && write_all(ssl, piece)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The socket BIO made by SSL_set_fd does not close the descriptor, so it is closed separately
  // after SSL_free.
  SSL_free(ssl);
  close(fd);
}

}  // namespace keldra::net::testing
