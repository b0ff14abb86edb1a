/*
 * Tests the Linux prefix search by building fake homes in a fresh TempDir and setting HOME and
 * WINEPREFIX with ScopedEnv. Each test then checks either the roots that come back or the log that
 * discover_game_log finds through them. Cases cover drive-folder order, the fixed and listed
 * places, records kept by launchers, one folder reached by two paths, and what a repeated search
 * with one FolderWatch costs. Every case builds its own home, so files from one case cannot answer
 * for another.
 */
#include "lib/platform/install_roots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include "base/test_util.h"
#include "gameplay/capture/game_log_discovery.h"

namespace keldra::platform {
namespace {

namespace fs = std::filesystem;

// Roots only of the drive folders a prefix has, in the order of the
// Windows search: Program Files, then each drive's Program Files and root.
TEST(InstallRoots, TheDriveFoldersEachPrefixHasInOrder) {
  const testing::TempDir tmp("keldra-home");
  const fs::path& home = tmp.path();
  testing::ScopedEnv home_env("HOME", home);
  // Held in an optional so the override can be replaced below, after which the wine/sc prefix must
  // no longer be searched.
  std::optional<testing::ScopedEnv> wineprefix(std::in_place, "WINEPREFIX", home / "wine/sc");
  fs::create_directories(home / "wine/sc/drive_c");
  fs::create_directories(home / "wine/sc/dosdevices");
  fs::create_directories(home / "disk");
  // c: is a relative link back to drive_c; the roots keep the link's path rather than the resolved
  // one.
  fs::create_directory_symlink("../drive_c", home / "wine/sc/dosdevices/c:");
  fs::create_directory_symlink(home / "disk", home / "wine/sc/dosdevices/e:");
  // Only drives c: to g: are looked at, so z: gives no root even though it exists.
  fs::create_directory_symlink("/", home / "wine/sc/dosdevices/z:");  // not a drive the game uses
  // ~/.wine is a fixed place tried last, so its root ends the list.
  fs::create_directories(home / ".wine/drive_c");
  const fs::path sc = home / "wine/sc";
  // Expected order: drive_c's Program Files, then each existing drive in letter order, Program
  // Files before the drive itself. d: does not exist and is skipped; ~/.wine comes only after the
  // whole first prefix.
  EXPECT_EQ(game_install_roots(),
            (std::vector<fs::path>{sc / "drive_c/Program Files", sc / "dosdevices/c:/Program Files",
                                   sc / "dosdevices/c:", sc / "dosdevices/e:/Program Files", sc / "dosdevices/e:",
                                   home / ".wine/drive_c/Program Files"}));
  // Once WINEPREFIX is replaced, only ~/.wine is left to find.
  wineprefix.emplace("WINEPREFIX", nullptr);
  EXPECT_EQ(game_install_roots(), std::vector<fs::path>{home / ".wine/drive_c/Program Files"});
}

TEST(InstallRoots, FindsTheLogInAFakePrefix) {
  const testing::TempDir tmp("keldra-home");
  const fs::path& home = tmp.path();
  testing::ScopedEnv home_env("HOME", home);
  testing::ScopedEnv wineprefix("WINEPREFIX", nullptr);
  const fs::path prefix = home / "Games/star-citizen";
  const fs::path live = prefix / "drive_c/Program Files/Roberts Space Industries/StarCitizen/LIVE";
  fs::create_directories(live / "logbackups");
  std::ofstream(live / "Game.log") << "<t> x\n";
  fs::create_directories(prefix / "dosdevices");
  // The c: link makes the same log reachable from two roots.
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  // found through drive_c and through c:; equal times, so the later root names it
  EXPECT_EQ(discover_game_log(game_install_roots()),
            prefix / "dosdevices/c:/Program Files/Roberts Space Industries/StarCitizen/LIVE/Game.log");
}

// Relative to a prefix, so cases can join it onto the prefixes they build.
const fs::path kGameLog = "drive_c/Program Files/Roberts Space Industries/StarCitizen/LIVE/Game.log";

// The prefix each root belongs to, once per prefix, in order.
std::vector<fs::path> prefixes_of(const std::vector<fs::path>& roots) {
  std::vector<fs::path> out;
  for (const fs::path& root : roots) {
    // Two parent steps take P/drive_c/Program Files back to P. The test that uses this creates
    // only drive_c folders, so every root has that shape.
    const fs::path prefix = root.parent_path().parent_path();
    // Only neighbouring duplicates collapse, which is enough because one prefix's roots come out
    // together.
    if (out.empty() || out.back() != prefix) out.push_back(prefix);
  }
  return out;
}

TEST(InstallRoots, FindsTheGameInEveryPrefixLayoutPlayersUse) {
  struct Case {
    std::string log;  // below the home folder
    bool found;
  };
  auto in = [](const char* prefix) { return (fs::path(prefix) / kGameLog).string(); };
  // Each true case sits in one of the fixed or listed places. The false ones are one level off, or
  // lack drive_c, so the listed entry is no prefix.
  const Case cases[] = {
      {in("Games/star-citizen"), true},
      {in("Games/lutris-star-citizen"), true},
      {in("Games/Heroic/Prefixes/default/Star Citizen"), true},
      {in(".local/share/Steam/steamapps/compatdata/3510/pfx"), true},
      {in(".steam/steam/steamapps/compatdata/3510/pfx"), true},
      {in(".var/app/com.valvesoftware.Steam/data/Steam/steamapps/compatdata/3510/pfx"), true},
      {in(".local/share/bottles/bottles/star-citizen"), true},
      {in(".var/app/com.usebottles.bottles/data/bottles/bottles/star-citizen"), true},
      {in(".wine"), true},
      // near misses: no prefix there, or one deeper than is looked at
      {in(".local/share/Steam/steamapps/compatdata/3510"), false},  // without pfx
      {"Games/x/Program Files/Roberts Space Industries/StarCitizen/LIVE/Game.log", false},  // no drive_c
      {in("Games/x/y"), false},
      {in("Games/Heroic/Prefixes/other/Star Citizen"), false},
      {in(".local/share/bottles/star-citizen"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    // A fresh home for each case, so no earlier log can satisfy a later case.
    const testing::TempDir tmp("keldra-home");
    testing::ScopedEnv home("HOME", tmp.path());
    testing::ScopedEnv wineprefix("WINEPREFIX", nullptr);
    const fs::path log = tmp.path() / c.log;
    fs::create_directories(log.parent_path());
    std::ofstream(log) << "<t> x\n";
    // No dosdevices is created here, so a found log must come back by its drive_c path exactly.
    EXPECT_EQ(discover_game_log(game_install_roots()), c.found ? std::optional(log) : std::nullopt);
  }
}

TEST(InstallRoots, ListsEachPrefixOnceInOrder) {
  const testing::TempDir tmp("keldra-home");
  const fs::path& home = tmp.path();
  testing::ScopedEnv home_env("HOME", home);
  // WINEPREFIX names Games/b, which the Games listing also reaches. It must appear once and first,
  // because the environment is searched before everything else.
  testing::ScopedEnv wineprefix("WINEPREFIX", home / "Games/b");
  // Games/star-citizen is a fixed place searched before the Games listing, so it precedes Games/a.
  // Compatdata 1 comes before 2 by name order.
  for (const char* prefix : {"Games/star-citizen", "Games/b", "Games/a", ".local/share/bottles/bottles/sc",
                             ".local/share/Steam/steamapps/compatdata/2/pfx",
                             ".local/share/Steam/steamapps/compatdata/1/pfx", ".wine"})
    fs::create_directories(home / prefix / "drive_c");
  fs::create_directories(home / ".steam");
  // The link reaches the same compatdata folder a second time; that folder is listed only once, so
  // its prefixes do not repeat.
  fs::create_directory_symlink("../.local/share/Steam", home / ".steam/steam");  // as Steam makes it
  EXPECT_EQ(prefixes_of(game_install_roots()),
            (std::vector<fs::path>{home / "Games/b", home / "Games/star-citizen", home / "Games/a",
                                   home / ".local/share/Steam/steamapps/compatdata/1/pfx",
                                   home / ".local/share/Steam/steamapps/compatdata/2/pfx",
                                   home / ".local/share/bottles/bottles/sc", home / ".wine"}));
}

}  // namespace
}  // namespace keldra::platform

namespace keldra::platform {
namespace {

// Creates the parent folders, then writes the whole file.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A prefix kept anywhere is found through the record its launcher keeps; a
// record that is broken, names no prefix or points nowhere is passed over.
TEST(InstallRoots, FindsTheGameWhereTheLaunchersRecordIt) {
  struct Case {
    const char* name;
    std::string record;  // below the home folder
    std::string text;    // PREFIX stands for the prefix's path
    bool found;
  };
  // PREFIX and LIBRARY in each text are replaced by real paths below; `found` says whether
  // discovery must reach the log.
  const Case cases[] = {
      {"Lutris", ".config/lutris/games/star-citizen-1712.yml", "name: SC\ngame:\n  prefix: PREFIX\n", true},
      {"Lutris, older", ".local/share/lutris/games/sc.yml", "game:\n  exe: x\n  prefix: 'PREFIX'\n", true},
      {"the helper", ".config/starcitizen-lug/winedir.conf", "PREFIX\n", true},
      {"Heroic", ".config/heroic/GamesConfig/StarCitizen.json", R"({"StarCitizen": {"winePrefix": "PREFIX"}})", true},
      {"a Steam library", ".local/share/Steam/steamapps/libraryfolders.vdf",
       "\"libraryfolders\" { \"0\" { \"path\" \"LIBRARY\" } }", true},
      {"broken YAML", ".config/lutris/games/sc.yml", "game: [\n  prefix: PREFIX\n", false},
      {"no game section", ".config/lutris/games/sc.yml", "prefix: PREFIX\n", false},
      {"not a .yml", ".config/lutris/games/sc.yaml.bak", "game:\n  prefix: PREFIX\n", false},
      {"broken JSON", ".config/heroic/GamesConfig/StarCitizen.json", R"({"StarCitizen": {"winePrefix": "PREFIX")", false},
      {"broken VDF", ".local/share/Steam/steamapps/libraryfolders.vdf", "\"libraryfolders\" { \"0\" { \"path\" \"LIBRARY\"", false},
      {"a prefix that is gone", ".config/starcitizen-lug/winedir.conf", "PREFIX/gone\n", false},
      {"a folder that is no prefix", ".config/starcitizen-lug/winedir.conf", "PREFIX/drive_c\n", false},
      {"a relative path", ".config/starcitizen-lug/winedir.conf", "disk/My Prefix\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TempDir tmp("keldra-home");
    testing::ScopedEnv home("HOME", tmp.path());
    testing::ScopedEnv wineprefix("WINEPREFIX", nullptr);
    // another disk, a name of the player's own
    const fs::path library = tmp.path() / "disk/Steam Library";
    // Cases whose names mention VDF or Steam put the prefix inside a library's compatdata, so only
    // the library record can lead to it.
    const bool steam = std::string_view(c.name).find("VDF") != std::string_view::npos ||
                       std::string_view(c.name).find("Steam") != std::string_view::npos;
    // Every other prefix lives under disk/My Prefix, which no fixed or listed place covers, so
    // only its record can find it.
    const fs::path prefix = steam ? library / "steamapps/compatdata/3510/pfx" : tmp.path() / "disk/My Prefix";
    const fs::path log = prefix / kGameLog;
    write(log, "<t> x\n");
    std::string text = c.text;
    // Replaces every occurrence of each placeholder; the relative-path case names none and stays
    // relative.
    for (auto [word, path] : {std::pair{"PREFIX", prefix}, std::pair{"LIBRARY", library}})
      for (std::size_t at; (at = text.find(word)) != std::string::npos;) text.replace(at, std::strlen(word), path.string());
    // The record is written after the prefix exists, so any path it names that fails is one the
    // case chose.
    write(tmp.path() / c.record, text);
    EXPECT_EQ(discover_game_log(game_install_roots()), c.found ? std::optional(log) : std::nullopt);
  }
}

// Every folder as Steam leaves it, last changed an hour ago.
void age(const fs::path& top) {
  // Times are set an hour back, so any change made later in the test leaves a time that differs
  // from these.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    std::error_code ec;
    // Links are skipped, since setting a time through one would change its target, and z: points
    // at the file-system root; failures are ignored through ec.
    if (!entry.is_symlink()) fs::last_write_time(entry.path(), past, ec);
  }
  // The recursive iterator leaves out the top folder itself, so its time is set separately.
  fs::last_write_time(top, past);
}

// While no log is set the search runs every pass: over folders that have not
// changed it costs a few file-status calls a prefix and reads nothing, and
// it still finds what changed since.
TEST(InstallRoots, ASearchOverUnchangedFoldersIsQuiet) {
  // Run with no prefixes and with 200, so the bound on status calls below must hold as the prefix
  // count grows.
  for (const int count : {0, 200}) {
    SCOPED_TRACE(std::to_string(count) + " Steam prefixes");
    const testing::TempDir tmp("keldra-home");
    const fs::path& home = tmp.path();
    testing::ScopedEnv home_env("HOME", home);
    testing::ScopedEnv wineprefix("WINEPREFIX", nullptr);
    const fs::path compatdata = home / ".local/share/Steam/steamapps/compatdata";
    fs::create_directories(compatdata);
    fs::create_directories(home / ".steam");
    fs::create_directory_symlink("../.local/share/Steam", home / ".steam/steam");
    // The library file lists the root itself, so its compatdata is reached again through the
    // library and must still be listed only once.
    write(home / ".local/share/Steam/steamapps/libraryfolders.vdf",
          "\"libraryfolders\" { \"0\" { \"path\" \"" + (home / ".local/share/Steam").string() + "\" } }");
    for (int i = 0; i < count; ++i) {
      const fs::path pfx = compatdata / std::to_string(1000 + i) / "pfx";
      fs::create_directories(pfx / "drive_c/Program Files/Common Files");
      fs::create_directories(pfx / "drive_c/windows");
      fs::create_directories(pfx / "dosdevices");
      fs::create_directory_symlink("../drive_c", pfx / "dosdevices/c:");
      // Each prefix gets the c: and z: links a real one has, so the per-prefix cost includes the
      // drive check.
      fs::create_directory_symlink("/", pfx / "dosdevices/z:");
    }
    age(home);

    FolderWatch watch;
    // The first search fills the watch; no log has been written yet, so nothing is found.
    EXPECT_FALSE(discover_game_log(game_install_roots(watch), watch));
    const std::uint64_t first = watch.status_calls(), first_reads = watch.reads();
    EXPECT_FALSE(discover_game_log(game_install_roots(watch), watch));
    const std::uint64_t calls = watch.status_calls() - first;
    // The repeated search may cost at most five status calls a prefix plus 30 for the home's fixed
    // places, which is 1030 for 200 prefixes.
    EXPECT_LE(calls, 5u * count + 30) << "the first search made " << first;
    // Nothing changed, so every folder listing and record must come from the watch, not from a new
    // read.
    EXPECT_EQ(watch.reads(), first_reads) << "a folder or record was read again";

    // The change checks below need at least one prefix to change.
    if (count == 0) continue;
    // A game installed in one of them since, and another prefix made.
    // (found through drive_c and through c:, the later root's path)
    const fs::path in_c = fs::path("dosdevices/c:") / fs::path(kGameLog).lexically_relative("drive_c");
    // Writing into prefix 1100 changes only folders below a prefix already found, and the search
    // must still notice it.
    write(compatdata / "1100/pfx" / kGameLog, "<t> x\n");
    EXPECT_EQ(discover_game_log(game_install_roots(watch), watch), compatdata / "1100/pfx" / in_c);
    // 9999 is a new prefix, so the compatdata listing itself has changed; it gets a c: link so the
    // expected path is again the c: one.
    write(compatdata / "9999/pfx" / kGameLog, "<t> y\n");
    fs::create_directories(compatdata / "9999/pfx/dosdevices");
    fs::create_directory_symlink("../drive_c", compatdata / "9999/pfx/dosdevices/c:");
    EXPECT_EQ(discover_game_log(game_install_roots(watch), watch), compatdata / "9999/pfx" / in_c);
  }
}

}  // namespace
}  // namespace keldra::platform
