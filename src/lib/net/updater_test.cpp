/*
 * Tests the updater end to end against a local HTTPS test server. The fixture writes an executable
 * "old program" into a temporary folder, generates a fresh signing key pair, and points the
 * settings at the server's feed with the server's CA file trusted. Each test publishes a feed and
 * an artefact through publish(). It then calls check_for_update, which reads the feed and decides
 * whether to offer it, and download_and_install, which fetches, verifies and replaces the target.
 * After every failed install the tests check that the target is unchanged and that no temporary
 * file is left beside it.
 */
#include "lib/net/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/test_util.h"
#include "lib/config/minisign_key.h"
#include "lib/net/test_server.h"
#include "tools/release/signing.h"

namespace keldra::net {
namespace {

namespace fs = std::filesystem;
using testing::TestHttpsServer;
using testing::TestResponse;

// Reads the whole file as bytes; binary mode keeps the artefact's content exact for the equality
// checks.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class UpdaterTest : public ::testing::Test {
 protected:
  // The target starts at mode 0755 with known text, so the tests can compare content and
  // permission bits after an install or a refusal. The settings claim version 0.32.1 on
  // linux-x86_64, which every version case is compared against.
  UpdaterTest() {
    std::ofstream(folder / "keldra") << "old program";
    fs::permissions(folder / "keldra", fs::perms(0755));
    settings.endpoint = server.url("/latest.json");
    // The trusted key is the base64 of the public key file, the same encoding the feed uses for
    // signatures.
    settings.pubkey = config::encode_base64(release::public_key_file(keys));
    settings.current_version = "0.32.1";
    settings.platform = "linux-x86_64";
    settings.target = folder / "keldra";
    settings.http.ca_file = server.ca_file();
  }

  // The artefact's signature with this trusted comment.
  std::string signed_as(const std::string& comment, bool prehashed = true) const {
    // The default is a prehashed signature; the legacy case passes false to get a whole-file
    // signature that the updater must refuse.
    return minisign_signature_text(release::sign_file(keys, artefact, comment, prehashed));
  }
  std::string signed_as(const ReleaseIdentity& identity) const {
    // The trusted comment names version and platform, which the updater compares with the feed and
    // with the running program.
    return signed_as(release_trusted_comment("keldra", 1700000000, identity));
  }

  // Publishes `version` with the artefact at /keldra-new, signed by `keys`
  // as that version for linux-x86_64.
  std::string publish(const std::string& version, const std::string& artefact_url = "") {
    // The signature always names this version and linux-x86_64, so feed and signature agree unless
    // a case alters one of them.
    const std::string sig = signed_as(ReleaseIdentity{version, "linux-x86_64"});
    ReleaseFeed feed;
    feed.version = version;
    feed.notes = "Fixes";
    feed.pub_date = "2026-01-02T03:04:05+00:00";
    // An empty artefact_url falls back to the server's /keldra-new route.
    feed.platforms["linux-x86_64"] = {artefact_url.empty() ? server.url("/keldra-new") : artefact_url,
                                      config::encode_base64(sig)};
    // Each call replaces both routes, so in a loop every case is served only its own feed and
    // artefact.
    server.route("/latest.json", {200, {}, release_feed_json(feed), false});
    server.route("/keldra-new", {200, {}, artefact, false});
    return sig;
  }

  // Expects an update to be offered. On failure it records why and returns an empty Update, so the
  // test carries on and fails at its later checks instead of dereferencing an empty optional.
  Update check() {
    Result<std::optional<Update>> update = check_for_update(settings);
    EXPECT_TRUE(update.ok() && update->has_value()) << (update.ok() ? "no update" : update.error());
    return update.ok() && update->has_value() ? **update : Update{};
  }

  TestHttpsServer server;
  release::KeyPair keys = release::generate_key_pair();
  // A short shell script followed by 300000 filler bytes, 300019 bytes in all. This leaves room
  // for the byte-1000 tamper case and for several progress events.
  std::string artefact = "#!/bin/sh\necho new\n" + std::string(300000, 'n');
  keldra::testing::TempDir tmp{"keldra-update"};
  // Declared after tmp on purpose: members initialise in declaration order, so this reference
  // binds to a path that already exists.
  const fs::path& folder = tmp.path();
  UpdaterSettings settings;
};

TEST_F(UpdaterTest, OnlyAStrictlyNewerVersionIsOffered) {
  // Compared against 0.32.1: a leading "v" is accepted, and a pre-release of a newer version
  // (0.33.0-beta.1) is offered. 0.32.1-rc.1 ranks below 0.32.1, and build metadata ("+build") does
  // not make a version newer.
  const std::pair<const char*, bool> cases[] = {
      {"0.33.0", true},   {"v0.32.2", true},       {"0.33.0-beta.1", true}, {"0.32.1", false},
      {"v0.32.1", false}, {"0.32.1+build", false}, {"0.32.0", false},       {"0.32.1-rc.1", false},
  };
  for (const auto& [version, offered] : cases) {
    publish(version);
    Result<std::optional<Update>> update = check_for_update(settings);
    ASSERT_TRUE(update.ok()) << version << ": " << update.error();
    EXPECT_EQ(update->has_value(), offered) << version;
    if (offered) {
      // The version is reported as the feed wrote it, so the "v" prefix survives.
      EXPECT_EQ((*update)->version, version);
      EXPECT_EQ((*update)->current_version, "0.32.1");
      EXPECT_EQ((*update)->date, "2026-01-02T03:04:05+00:00");
      EXPECT_EQ((*update)->body, "Fixes");
      EXPECT_EQ((*update)->url, server.url("/keldra-new"));
    }
  }
}

TEST_F(UpdaterTest, FeedFailures) {
  // A plain-http address on the same port; its case expects a refusal before any request is made.
  const std::string http_feed = "http://127.0.0.1:" + std::to_string(server.port()) + "/latest.json";
  struct Case {
    TestResponse feed;
    std::string endpoint;
    std::string error;
  } cases[] = {
      {{404, {}, "", false}, "", "release feed returned 404 Not Found"},
      {{503, {}, "", false}, "", "release feed returned 503 Service Unavailable"},
      {{200,
        {},
        R"({"version": "1.0.0", "platforms": {"windows-x86_64": {"url": "u", "signature": "s"}}})",
        false},
       "",
       "platform linux-x86_64 not found in the release feed"},
      {{200,
        {},
        R"({"version": "latest", "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})",
        false},
       "",
       "the release feed's version \"latest\" is not a semantic version"},
      {{200, {}, "<html>", false}, "", "the release feed is not a JSON object"},
      {{200, {}, "{}", false}, http_feed, "The address " + http_feed + " is not https."},
  };
  for (const Case& c : cases) {
    // Clearing the log lets the check below see only this case's requests.
    server.clear_requests();
    server.route("/latest.json", c.feed);
    // An empty endpoint means the normal https feed address.
    settings.endpoint = c.endpoint.empty() ? server.url("/latest.json") : c.endpoint;
    Result<std::optional<Update>> update = check_for_update(settings);
    ASSERT_FALSE(update.ok()) << c.error;
    EXPECT_EQ(update.error(), c.error);
    if (!c.endpoint.empty()) {
      // An empty request log proves the http address was refused without contacting the server.
      EXPECT_TRUE(server.requests().empty());
    }
  }
}

TEST_F(UpdaterTest, AVerifiedArtefactReplacesTheTarget) {
  publish("0.33.0");
  const Update update = check();
  std::vector<DownloadEvent> events;
  Status done = download_and_install(settings, update, [&](const DownloadEvent& e) { events.push_back(e); });
  ASSERT_OK(done);
  EXPECT_EQ(read(settings.target), artefact);
  struct stat st {};
  ASSERT_EQ(stat(settings.target.c_str(), &st), 0);
  // Masking with 07777 compares only permission bits, not the file-type bits of st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // A count of one means the folder holds just the target, with no leftover download file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temp file left

  // At least kStarted, one kProgress and kFinished.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, DownloadEvent::Kind::kStarted);
  EXPECT_EQ(events.front().content_length, artefact.size());
  EXPECT_EQ(events.back().kind, DownloadEvent::Kind::kFinished);
  uint64_t received = 0;
  // Only the events between the first and last are progress events. Their chunk lengths must add
  // up to all 300019 bytes.
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, DownloadEvent::Kind::kProgress);
    received += events[i].chunk_length;
  }
  EXPECT_EQ(received, artefact.size());
}

TEST_F(UpdaterTest, AFailedUpdateLeavesTheTargetUntouched) {
  const std::string http_artefact = "http://127.0.0.1:" + std::to_string(server.port()) + "/keldra-new";
  const auto flip_line = [](std::string sig, int line, size_t offset) {
    size_t at = 0;
    for (int i = 0; i < line; ++i) at = sig.find('\n', at) + 1;
    sig[at + offset] = sig[at + offset] == 'A' ? 'B' : 'A';
    return sig;
  };
  struct Case {
    const char* what;
    // Changes what is served or the update handle before the download.
    std::function<void(Update&, const std::string& sig)> change;
    const char* error;
  } cases[] = {
      {"a flipped byte in the artefact",
       [this](Update&, const std::string&) {
         std::string bad = artefact;
         // Flipping one bit keeps the size unchanged, so only the signature check can notice it.
         bad[1000] ^= 1;
         server.route("/keldra-new", {200, {}, bad, false});
       },
       "the update's signature does not match the downloaded file"},
      {"a flipped byte in the signature",
       [&](Update& u, const std::string& sig) { u.signature = config::encode_base64(flip_line(sig, 1, 20)); },
       "the update's signature does not match the downloaded file"},
      {"a flipped byte in the trusted comment",
       [&](Update& u, const std::string& sig) { u.signature = config::encode_base64(flip_line(sig, 2, 20)); },
       "the update's trusted comment signature is not valid"},
      {"a wrong key id",
       [this](Update&, const std::string&) {
         // A freshly generated key has a different key id from the one that signed the release.
         settings.pubkey = config::encode_base64(release::public_key_file(release::generate_key_pair()));
       },
       "the update is signed with another key"},
      {"an artefact that is not there",
       [this](Update&, const std::string&) {
         server.route("/keldra-new", {404, {}, "", false});
       },
       "release artefact returned 404 Not Found"},
      {"an http artefact address", [&](Update& u, const std::string&) { u.url = http_artefact; },
       "The address http://"},
      // Signed releases replayed: an older one under the feed's newer number,
      // another platform's, one signed before releases named themselves.
      {"an older signed release offered as a newer version",
       [this](Update& u, const std::string&) {
         // A genuine signature for 0.30.0, served while the feed claims 0.33.0.
         u.signature = config::encode_base64(signed_as(ReleaseIdentity{"0.30.0", "linux-x86_64"}));
       },
       "the update is signed as version 0.30.0, not 0.33.0"},
      {"a release no newer than the running program",
       [this](Update&, const std::string&) { settings.current_version = "0.33.0"; },
       "the signed version 0.33.0 is not newer than the running 0.33.0"},
      {"another platform's release",
       [this](Update& u, const std::string&) {
         u.signature = config::encode_base64(signed_as(ReleaseIdentity{"0.33.0", "linux-aarch64"}));
       },
       "the update is signed for linux-aarch64, not linux-x86_64"},
      {"a signature that names no release",
       [this](Update& u, const std::string&) {
         // A trusted comment without the release's version and platform.
         u.signature = config::encode_base64(signed_as("timestamp:1700000000\tfile:keldra\thashed"));
       },
       "the update's signature names no release version and platform"},
      {"a legacy whole-file signature",
       [this](Update& u, const std::string&) {
         u.signature = config::encode_base64(signed_as(
             release_trusted_comment("keldra", 1700000000, {"0.33.0", "linux-x86_64"}), false));
       },
       "the update's signature is not prehashed"},
  };
  for (const Case& c : cases) {
    // Reset each round because some cases change the trusted key or the running version.
    settings.pubkey = config::encode_base64(release::public_key_file(keys));
    settings.current_version = "0.32.1";
    // The raw signature text is returned so that cases can tamper with it before re-encoding.
    const std::string sig = publish("0.33.0");
    Update update = check();
    c.change(update, sig);
    struct stat before {
    }, after{};
    ASSERT_EQ(stat(settings.target.c_str(), &before), 0);
    Status done = download_and_install(settings, update, [](const DownloadEvent&) {});
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_TRUE(done.error().starts_with(c.error)) << c.what << ": " << done.error();
    ASSERT_EQ(stat(settings.target.c_str(), &after), 0);
    // An unchanged inode shows the target was never renamed over, not merely rewritten with the
    // same text.
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    EXPECT_EQ(read(settings.target), "old program") << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.what;
  }
}

TEST_F(UpdaterTest, AnOversizeArtefactEndsWhileItArrives) {
  // A 64 KiB cap, i.e. 65536 bytes.
  settings.max_artefact_bytes = 64 * 1024;
  publish("0.33.0");
  server.route("/keldra-new", {200, {}, "", false, true});  // never ends
  uint64_t received = 0;
  Status done = download_and_install(settings, check(), [&](const DownloadEvent& e) {
    received += e.chunk_length;
  });
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), too_large_text(server.url("/keldra-new"), settings.max_artefact_bytes));
  // The total received stays within the cap, so the download is cut off while it streams rather
  // than after it ends.
  EXPECT_LE(received, settings.max_artefact_bytes);
  EXPECT_EQ(read(settings.target), "old program");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temp file left
}

TEST(ReplaceFile, AMissingFolderFailsWithTheSystemsText) {
  // Expects the system's error text alone, with no path in front of it.
  Status s = replace_file("/nonexistent-keldra-folder/keldra", "x");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "No such file or directory");
}

}  // namespace
}  // namespace keldra::net
