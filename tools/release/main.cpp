// keldra-release: makes a signing key pair, signs a release artefact and
// writes the release feed, in the formats the updater reads.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "lib/config/minisign_key.h"
#include "lib/net/http_client.h"
#include "lib/net/minisign.h"
#include "lib/net/release_feed.h"
#include "lib/net/semver.h"
#include "tools/release/signing.h"

namespace {

using namespace keldra;
namespace fs = std::filesystem;

// Printed to standard error when no command is given and when option parsing fails, but not when a
// command itself fails.
constexpr const char* kUsage = R"(usage:
  keldra-release keygen --public-key FILE --secret-key FILE [--password-file FILE] [--force]
  keldra-release sign --secret-key FILE [--password-file FILE] --version VERSION
                      [--platform NAME] [--output FILE] ARTEFACT
  keldra-release verify --public-key FILE [--signature FILE] ARTEFACT
  keldra-release feed --version VERSION --url URL --signature FILE [--platform NAME]
                      [--notes TEXT | --notes-file FILE] [--pub-date TIME] --output FILE
)";

// Options are keyed by their full spelling including the leading dashes; positional arguments keep
// their order.
struct Args {
  std::map<std::string, std::string> options;
  std::vector<std::string> files;
  bool has(const std::string& key) const { return options.count(key) != 0; }
  // The fallback is used only when the option is absent; an option given an empty value returns
  // that empty value.
  std::string get(const std::string& key, const std::string& fallback = "") const {
    auto it = options.find(key);
    return it == options.end() ? fallback : it->second;
  }
};

// Starts at argv[2] because argv[1] is the command, which main reads. Every argument beginning
// with "--" except "--force" takes the next argument as its value, even one that itself begins
// with "--". A repeated option keeps its last value, and anything else is a positional file.
Result<Args> parse_args(int argc, char** argv) {
  Args args;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--force") {
      args.options[a] = "";
    } else if (a.starts_with("--")) {
      // An option given as the last argument has no value, so the whole parse fails and main exits
      // with status 2.
      if (i + 1 >= argc) return Error{a + " needs a value"};
      args.options[a] = argv[++i];
    } else {
      args.files.push_back(a);
    }
  }
  return args;
}

Result<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path};
  std::stringstream text;
  // Reads the whole stream in binary mode, so artefact and signature bytes reach the caller
  // unchanged.
  text << in.rdbuf();
  return text.str();
}

// `mode` applies to a new file; a secret key is never left readable by others.
Status write_file(const std::string& path, std::string_view text, mode_t mode, bool exclusive) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (exclusive ? O_EXCL : 0), mode);
  if (fd < 0) return Error{"cannot write " + path + ": " + std::strerror(errno)};
  // One write call; a short write counts as failure, and so does a failing close.
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (close(fd) != 0 || !ok) return Error{"cannot write " + path};
  return {};
}

// The password from --password-file (its first line), or "" for a plain key.
Result<std::string> password(const Args& args) {
  if (!args.has("--password-file")) return std::string();
  Result<std::string> text = read_file(args.get("--password-file"));
  if (!text) return text;
  // With no newline, find returns npos and substr keeps the whole text. An empty first line gives
  // "", which secret_key_file treats as no password.
  return text->substr(0, text->find('\n'));
}

Status keygen(const Args& args) {
  if (!args.has("--public-key") || !args.has("--secret-key"))
    return Error{"keygen needs --public-key and --secret-key"};
  Result<std::string> pass = password(args);
  TRY(pass);
  const release::KeyPair keys = release::generate_key_pair();
  const bool force = args.has("--force");
  // The secret key is written before the public key, so when the secret file already exists
  // nothing is written at all; --force turns off the exclusive create.
  if (Status s = write_file(args.get("--secret-key"), release::secret_key_file(keys, *pass), 0600, !force);
      !s) {
    return Error{s.error() + (force ? "" : " (use --force to replace a key)")};
  }
  const std::string pub = release::public_key_file(keys);
  // The public key file is always overwritten.
  if (Status s = write_file(args.get("--public-key"), pub, 0644, false); !s) return s;
  std::cout << "key id " << net::key_id_text(keys.key_id) << "\n"
            << "KELDRA_UPDATER_PUBKEY=" << config::encode_base64(pub) << "\n";
  return {};
}

Status sign(const Args& args) {
  if (!args.has("--secret-key") || !args.has("--version") || args.files.size() != 1)
    return Error{"sign needs --secret-key, --version and one ARTEFACT"};
  // The updater installs only what the signature says it is.
  const net::ReleaseIdentity identity{args.get("--version"),
                                      args.get("--platform", std::string(net::current_platform()))};
  if (!net::parse_semantic_version(identity.version)) return Error{identity.version + " is not a semantic version"};
  // Tab, newline and carriage return are refused in the platform before it reaches the trusted
  // comment.
  if (identity.platform.find_first_of("\t\n\r") != std::string::npos) return Error{"the platform is not valid"};
  Result<std::string> key_text = read_file(args.get("--secret-key"));
  TRY(key_text);
  Result<std::string> pass = password(args);
  TRY(pass);
  Result<release::KeyPair> keys = release::read_secret_key_file(*key_text, *pass);
  TRY(keys);
  const std::string& artefact = args.files[0];
  Result<std::string> file = read_file(artefact);
  TRY(file);
  // Seconds since the Unix epoch, recorded in the trusted comment next to the artefact's file name
  // without its directory.
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const std::string comment =
      net::release_trusted_comment(fs::path(artefact).filename().string(), now, identity);
  const net::MinisignSignature sig = release::sign_file(*keys, *file, comment);
  // By default the signature goes to the artefact path with ".minisig" appended, the same path
  // verify reads by default.
  return write_file(args.get("--output", artefact + ".minisig"), net::minisign_signature_text(sig), 0644,
                    false);
}

Status verify(const Args& args) {
  if (!args.has("--public-key") || args.files.size() != 1)
    return Error{"verify needs --public-key and one ARTEFACT"};
  const std::string& artefact = args.files[0];
  Result<std::string> pub = read_file(args.get("--public-key"));
  // All three files are read before any error is reported; the first failure in the order public
  // key, signature, artefact is the one returned.
  Result<std::string> sig_text = read_file(args.get("--signature", artefact + ".minisig"));
  Result<std::string> file = read_file(artefact);
  if (!pub || !sig_text || !file)
    return Error{!pub ? pub.error() : !sig_text ? sig_text.error() : file.error()};
  // The public key file is turned into base64 so that it goes through the same decoder as the
  // KELDRA_UPDATER_PUBKEY value printed by keygen.
  Result<config::MinisignPublicKey> key = config::decode_minisign_public_key(config::encode_base64(*pub));
  TRY(key);
  Result<net::MinisignSignature> sig = net::parse_minisign_signature(*sig_text);
  TRY(sig);
  if (Status s = net::verify_minisign(*key, *sig, *file); !s) return s;
  std::cout << "signature and trusted comment verified: " << sig->trusted_comment << "\n";
  return {};
}

Status feed(const Args& args) {
  for (const char* needed : {"--version", "--url", "--signature", "--output"}) {
    if (!args.has(needed)) return Error{std::string("feed needs ") + needed};
  }
  net::ReleaseFeed doc;
  doc.version = args.get("--version");
  if (!net::parse_semantic_version(doc.version)) return Error{doc.version + " is not a semantic version"};
  const std::string url = args.get("--url");
  TRY_VALUE(const net::Address address, net::Address::parse(url));
  // Only an https address is admitted as the download URL.
  TRY(net::admit_https(address));
  TRY_VALUE(const std::string sig_text, read_file(args.get("--signature")));
  TRY_VALUE(const net::MinisignSignature sig, net::parse_minisign_signature(sig_text));
  const std::string platform = args.get("--platform", std::string(net::current_platform()));
  // The identity is read from the signed trusted comment, so a feed cannot announce a signature
  // made for another version or platform.
  TRY_VALUE(const net::ReleaseIdentity identity, net::read_release_identity(sig.trusted_comment));
  if (identity.version != doc.version || identity.platform != platform) {
    return Error{"the signature is for " + identity.version + " on " + identity.platform + ", not " +
                 doc.version + " on " + platform};
  }
  // --notes-file wins when both note options are given. With neither, notes keep the ReleaseFeed
  // default.
  if (args.has("--notes-file")) {
    TRY_VALUE(doc.notes, read_file(args.get("--notes-file")));
  } else if (args.has("--notes")) {
    doc.notes = args.get("--notes");
  }
  // A --pub-date value is used as given, without checks; otherwise the current time is written in
  // RFC 3339 UTC.
  doc.pub_date = args.get("--pub-date", rfc3339_utc(std::chrono::system_clock::now()));
  // The feed holds one platform entry, and its signature is the complete .minisig text in base64,
  // not just the raw signature bytes.
  doc.platforms[platform] = net::ReleaseArtefact{url, config::encode_base64(sig_text)};
  return write_file(args.get("--output"), net::release_feed_json(doc), 0644, false);
}

}  // namespace

// Exits with 2 for a missing command or bad options, with 1 when the chosen command fails or is
// unknown, and with 0 on success.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string command = argv[1];
  Result<Args> args = parse_args(argc, argv);
  if (!args) {
    std::cerr << "keldra-release: " << args.error() << "\n" << kUsage;
    return 2;
  }
  Status done = command == "keygen"   ? keygen(*args)
                : command == "sign"   ? sign(*args)
                : command == "verify" ? verify(*args)
                : command == "feed"   ? feed(*args)
                                      : Status(Error{"unknown command " + command});
  if (!done) {
    std::cerr << "keldra-release: " << done.error() << "\n";
    return 1;
  }
  return 0;
}
