#include "lib/shell/setup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "base/test_util.h"

namespace keldra {
namespace {

namespace fs = std::filesystem;

class FakeWindow : public Window {
 public:
  std::vector<std::string> calls;
  bool fail = false;
  bool hide() override { return record("hide"); }
  bool unminimize() override { return record("unminimize"); }
  bool show() override { return record("show"); }
  bool set_focus() override { return record("focus"); }

 private:
  bool record(const char* what) {
    calls.push_back(what);
    return !fail;
  }
};

class Folder : public AppHandle {
 public:
  Result<fs::path> folder = Error{"unset"};
  Result<fs::path> data_folder() const override { return folder; }
};

class FakeShell : public AppShell {
 public:
  DesktopState state;
  FakeWindow window;
  bool has_window = true;
  std::vector<std::pair<std::string, nlohmann::json>> emitted;
  std::optional<int> exit_code;
  Folder handle;
  int trackers_started = 0;
  std::optional<GameplayState> managed;
  std::optional<TraySettings> tray;
  std::vector<std::string> argv{"/usr/bin/keldra"};

  DesktopState& desktop_state() override { return state; }
  Window* main_webview_window() override { return has_window ? &window : nullptr; }
  bool emit(std::string_view event, const nlohmann::json& payload) override {
    emitted.emplace_back(event, payload);
    return true;
  }
  void exit(int code) override { exit_code = code; }
  const AppHandle& app_handle() override { return handle; }
  void start_tracker(const GameplayState&) override { ++trackers_started; }
  void manage(GameplayState s) override { managed = std::move(s); }
  Status build_tray(const TraySettings& settings) override {
    tray = settings;
    return {};
  }
  std::vector<platform::IconImage> icon_images() override {
    std::vector<platform::IconImage> icons;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
      icons.push_back({size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 7)});
    return icons;
  }
  std::string installed_icon_name() override { return icon_name; }
  std::string icon_name;
  const std::vector<std::string>& args() override { return argv; }
};

TEST(Setup, StartedHidden) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"/usr/bin/keldra", "--hidden"}, true},
      {{"/usr/bin/keldra", "x", "--hidden"}, true},
      {{"/usr/bin/keldra", "--HIDDEN"}, false},
      {{"/usr/bin/keldra", "--hidden=1"}, false},
      {{"/usr/bin/keldra"}, false},
      {{}, false},
  };
  for (const auto& [args, hidden] : cases) EXPECT_EQ(started_hidden(args), hidden) << args.size();
}

TEST(Setup, OpensTheStoreBuildsTheTrayAndHides) {
  const testing::TempDir dir("keldra-setup");
  const fs::path& tmp = dir.path();
  FakeShell shell;
  shell.handle.folder = tmp / "data";
  shell.argv.push_back("--hidden");
  ASSERT_TRUE(setup_app(shell).ok());
  ASSERT_TRUE(shell.managed);
  EXPECT_EQ(shell.managed->db_path, tmp / "data" / "gameplay.sqlite3");
  EXPECT_EQ(shell.trackers_started, 1);
  ASSERT_TRUE(shell.tray);
  EXPECT_EQ(shell.tray->id, "main-tray");
  EXPECT_EQ(shell.tray->tooltip, "Keldra");
  std::vector<int> tray_sizes;
  for (const auto& icon : shell.tray->icons) tray_sizes.push_back(icon.width);
  EXPECT_EQ(tray_sizes, (std::vector<int>{16, 22, 24, 32, 48, 64}));
  EXPECT_EQ(shell.tray->icon_name, "");
  EXPECT_FALSE(shell.tray->menu_on_left_click);
  ASSERT_EQ(shell.tray->menu.size(), 3u);
  EXPECT_EQ(shell.tray->menu[0].id, "open");
  EXPECT_EQ(shell.tray->menu[0].text, "Open Keldra");
  EXPECT_EQ(shell.tray->menu[1].id, "refresh");
  EXPECT_EQ(shell.tray->menu[1].text, "Refresh now");
  EXPECT_EQ(shell.tray->menu[2].id, "quit");
  EXPECT_EQ(shell.tray->menu[2].text, "Quit");
  EXPECT_EQ(shell.window.calls, std::vector<std::string>{"hide"});
}

TEST(Setup, StoreFailureEndsSetupWithoutTray) {
  FakeShell shell;
  shell.handle.folder = Error{"no folder"};
  auto rc = setup_app(shell);
  ASSERT_FALSE(rc.ok());
  EXPECT_EQ(rc.error(), "no folder");
  EXPECT_FALSE(shell.tray);
  EXPECT_FALSE(shell.managed);
}

TEST(Setup, CloseHidesOrExits) {
  FakeShell shell;
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  handle_window_event(shell, shell.window, close);
  EXPECT_TRUE(close.close_prevented);
  EXPECT_EQ(shell.window.calls, std::vector<std::string>{"hide"});
  EXPECT_FALSE(shell.exit_code);

  shell.state.close_to_tray = false;
  WindowEvent again{WindowEvent::Kind::CloseRequested};
  handle_window_event(shell, shell.window, again);
  EXPECT_FALSE(again.close_prevented);
  EXPECT_EQ(shell.exit_code, 0);

  WindowEvent other{WindowEvent::Kind::Other};
  FakeShell quiet;
  handle_window_event(quiet, quiet.window, other);
  EXPECT_TRUE(quiet.window.calls.empty());
  EXPECT_FALSE(quiet.exit_code);
}

TEST(Setup, WindowKeys) {
  // Ctrl+Q ends the program even while a close would only hide the window.
  FakeShell quit;
  handle_window_key(quit, quit.window, WindowKey::Quit);
  EXPECT_EQ(quit.exit_code, 0);
  EXPECT_TRUE(quit.window.calls.empty());

  for (const bool to_tray : {true, false}) {
    FakeShell close;
    close.state.close_to_tray = to_tray;
    handle_window_key(close, close.window, WindowKey::Close);
    EXPECT_EQ(close.window.calls, to_tray ? std::vector<std::string>{"hide"} : std::vector<std::string>{});
    EXPECT_EQ(close.exit_code, to_tray ? std::nullopt : std::optional<int>(0));
  }
}

TEST(Setup, ShowGoesOnAfterFailures) {
  FakeShell shell;
  shell.window.fail = true;
  show_main_window(shell);
  EXPECT_EQ(shell.window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
  shell.has_window = false;
  show_main_window(shell);  // no window yet: nothing happens
  on_second_instance(shell, {"--hidden"}, "/");
  EXPECT_EQ(shell.window.calls.size(), 3u);
}

TEST(Setup, TrayMenu) {
  const std::vector<std::string> shown{"unminimize", "show", "focus"};
  FakeShell open;
  handle_tray_menu_event(open, "open");
  EXPECT_EQ(open.window.calls, shown);

  FakeShell refresh;
  handle_tray_menu_event(refresh, "refresh");
  ASSERT_EQ(refresh.emitted.size(), 1u);
  EXPECT_EQ(refresh.emitted[0].first, "tray-refresh");
  EXPECT_TRUE(refresh.emitted[0].second.is_null());

  FakeShell quit;
  handle_tray_menu_event(quit, "quit");
  EXPECT_EQ(quit.exit_code, 0);

  for (const char* id : {"Quit", "", "open "}) {
    FakeShell unknown;
    handle_tray_menu_event(unknown, id);
    EXPECT_TRUE(unknown.window.calls.empty() && unknown.emitted.empty() && !unknown.exit_code) << id;
  }
}

TEST(Setup, NotificationClickShowsTheWindowAndNamesItsView) {
  const std::vector<std::string> shown{"unminimize", "show", "focus"};
  FakeShell about_news;
  on_notification_activated(about_news, "news");
  EXPECT_EQ(about_news.window.calls, shown);
  ASSERT_EQ(about_news.emitted.size(), 1u);
  EXPECT_EQ(about_news.emitted[0].first, "notification-activated");
  EXPECT_EQ(about_news.emitted[0].second, (nlohmann::json{{"view", "news"}}));

  FakeShell no_view;
  on_notification_activated(no_view, "");
  EXPECT_EQ(no_view.window.calls, shown);
  ASSERT_EQ(no_view.emitted.size(), 1u);
  EXPECT_TRUE(no_view.emitted[0].second.is_null());
}

TEST(Setup, TrayIconEvents) {
  using E = TrayIconEvent;
  const std::pair<E, bool> cases[] = {
      {{E::Kind::Click, E::Button::Left, E::State::Up}, true},
      {{E::Kind::Click, E::Button::Left, E::State::Down}, false},
      {{E::Kind::Click, E::Button::Right, E::State::Up}, false},
      {{E::Kind::Click, E::Button::Middle, E::State::Up}, false},
      {{E::Kind::DoubleClick, E::Button::Left, E::State::Up}, false},
      {{E::Kind::Enter, E::Button::Left, E::State::Up}, false},
      {{E::Kind::Move, E::Button::Left, E::State::Up}, false},
      {{E::Kind::Leave, E::Button::Left, E::State::Up}, false},
  };
  for (const auto& [event, shows] : cases) {
    FakeShell shell;
    handle_tray_icon_event(shell, event);
    EXPECT_EQ(!shell.window.calls.empty(), shows);
  }
}

}  // namespace
}  // namespace keldra
