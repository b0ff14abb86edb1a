#include "lib/shell/dispatcher.h"

#include <gtest/gtest.h>

#include <unistd.h>


#include "base/test_util.h"
#include "gameplay/capture/gameplay_state.h"
#include "lib/shell/test_loop_test_util.h"

namespace keldra {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

using testing::Loop;

struct Fixture {
  Fixture() {
    auto db = open_connection(dir / "gameplay.sqlite3");
    EXPECT_TRUE(run_schema(*db).ok());
    gameplay = GameplayState{dir / "gameplay.sqlite3", std::make_shared<TrackerState>()};
  }

  // The answer of one call: JSON text, or "error: <text>"; "unhandled" when
  // the name is none of the seven.
  std::string call(const std::string& name, const json& args) {
    std::optional<std::string> answer;
    DispatchContext ctx{desktop, gameplay, [] { return std::vector<fs::path>{}; }, jobs};
    const bool handled = dispatch_command(name, args, [&](Result<std::string> r) {
      answer = r ? *r : "error: " + r.error();
    }, ctx);
    if (!handled) return "unhandled";
    if (!answer) loop.run();
    return answer.value_or("no answer");
  }

  testing::TempDir tmp{"keldra-dispatch"};
  const fs::path& dir = tmp.path();
  DesktopState desktop;
  std::optional<GameplayState> gameplay;
  Loop loop;
  JobPool jobs{2, loop.poster()};
};

bool is_error(const std::string& answer) { return answer.rfind("error: ", 0) == 0; }

TEST(Dispatcher, ArgumentsOfTheSevenCommands) {
  Fixture f;
  struct Case {
    const char* name;
    const char* args;
    bool error;
  };
  const Case cases[] = {
      {"set_close_to_tray", R"({"enabled": false})", false},
      {"set_close_to_tray", R"({})", true},
      {"set_close_to_tray", R"({"enabled": "false"})", true},
      {"set_game_log_path", R"({})", true},
      {"set_game_log_path", R"({"path": 5})", true},
      {"set_game_log_path", R"({"path": "/nowhere"})", true},  // no readable Game.log there
      {"rescan_game_logs", R"({"ignored": 1})", false},
      {"get_gameplay_status", R"({})", false},
      {"auto_detect_game_log", R"({})", false},
      {"get_gameplay_snapshot", R"({})", false},
      {"get_gameplay_snapshot", R"({"limit": -1})", true},
      {"get_gameplay_snapshot", R"({"limit": 2.5})", true},
      {"get_gameplay_snapshot", R"({"limit": 4294967296})", true},
      {"get_gameplay_snapshot", R"({"sessionId": "12"})", true},
      {"get_gameplay_snapshot", R"({"sessionId": null, "category": null, "search": null, "offset": null, "limit": null})", false},
      {"get_gameplay_snapshot", R"({"category": 3})", true},
      {"get_gameplay_drilldown", R"({})", true},  // metric is required
      {"get_gameplay_drilldown", R"({"metric": "purchases"})", false},
      {"get_gameplay_drilldown", R"({"metric": "nonsense"})", true},
      {"get_gameplay_drilldown", R"({"metric": "purchases", "groupKey": 1})", true},
  };
  for (const Case& c : cases) {
    const std::string answer = f.call(c.name, json::parse(c.args));
    EXPECT_EQ(is_error(answer), c.error) << c.name << " " << c.args << " -> " << answer;
  }
  EXPECT_FALSE(f.desktop.close_to_tray);  // only the valid call changed it
  EXPECT_EQ(f.call("auto_detect_game_log", json::object()), "null");
  EXPECT_EQ(f.call("get_gameplay_drilldown", {{"metric", "nonsense"}}), "error: Unknown gameplay detail metric.");
  EXPECT_EQ(f.call("get_gameplay_stats", json::object()), "unhandled");
  EXPECT_EQ(f.call("Get_gameplay_status", json::object()), "unhandled");
}

TEST(Dispatcher, StatusNeverFailsAndStateMustBeRegistered) {
  Fixture f;
  EXPECT_ANY_THROW(f.gameplay->tracker->update([](TrackerFields&) { throw 1; }));
  const json status = json::parse(f.call("get_gameplay_status", json::object()));
  EXPECT_FALSE(status["available"].get<bool>());
  EXPECT_TRUE(status["logPath"].is_null());
  EXPECT_EQ(f.call("rescan_game_logs", json::object()), "error: Tracker state is unavailable.");
  f.gameplay.reset();
  EXPECT_TRUE(is_error(f.call("get_gameplay_status", json::object())));
  EXPECT_EQ(f.call("set_close_to_tray", {{"enabled", true}}), "null");  // needs no gameplay state
}

}  // namespace
}  // namespace keldra
