// The program's entry: the command line's information options, then single
// instance (before any display is opened), then the built-in context on a
// start-up thread with a large stack, then the window, setup and the event loop.

#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include "lib/app/gtk_shell.h"
#include "lib/config/built_in.h"
#include "lib/platform/renderer_workaround.h"
#include "lib/shell/command_line.h"
#include "lib/shell/setup.h"

namespace keldra {
namespace {

[[noreturn]] void fatal(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  _exit(101);
}

config::ApplicationContext context_thread_body() { return config::generate_context(); }

config::ApplicationContext build_context() {
  struct Job {
    std::optional<config::ApplicationContext> context;
    bool failed = false;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        try {
          j->context = context_thread_body();
        } catch (...) {
          j->failed = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack");
  pthread_setname_np(thread, "generated-ctx");
  pthread_join(thread, nullptr);
  if (job.failed || !job.context) fatal("the generated context failed during creation");
  return std::move(*job.context);
}

// Says why GTK found no display: started outside a desktop session (ssh, a
// service, a bare terminal) or given one that is not there.
std::string no_display_text() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland))
    return "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session";
  std::string named;
  if (wayland && *wayland) named = "WAYLAND_DISPLAY=" + std::string(wayland);
  if (x11 && *x11) named += (named.empty() ? "" : ", ") + std::string("DISPLAY=") + x11;
  return "no display found: " + named + " cannot be opened";
}

std::string current_folder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

// --version and --help answer, an unknown option is refused; none of them
// opens a display or reaches a running instance.
void answer_information_options(int argc, char** argv, const std::string& version) {
#ifdef KELDRA_AUTOMATION
  const std::vector<std::string> build_options{"--automation"};  // WebDriver's, test builds only
#else
  const std::vector<std::string> build_options;
#endif
  const CommandLine line = read_command_line({argv + 1, argv + argc}, version, build_options);
  if (line.action == CommandLine::Action::Run) return;
  const bool refused = line.action == CommandLine::Action::Refuse;
  std::fputs(line.text.c_str(), refused ? stderr : stdout);
  std::fflush(nullptr);
  _exit(refused ? 2 : 0);
}

// Ctrl-C in a terminal, a closed terminal's SIGHUP and a session's SIGTERM end
// the program as "Quit" does, so the web view still writes its storage out.
void quit_on_signals(GtkShell& shell) {
  for (int signal_number : {SIGINT, SIGHUP, SIGTERM}) {
    g_unix_signal_add(
        signal_number,
        [](gpointer data) -> gboolean {
          // a closing terminal sends more than one; the first one's clean-up
          // (web storage written out) must not be cut short
          static bool quitting = false;
          if (!std::exchange(quitting, true)) static_cast<GtkShell*>(data)->exit(0);
          return G_SOURCE_CONTINUE;
        },
        &shell);
  }
}

void run(int argc, char** argv) {
  // kept whole: the hand-over and a restart pass the arguments on as given
  std::vector<std::string> args(argv, argv + argc);
  const config::AppConfig app_config = config::built_in_app_config();
  const std::string& app_id = app_config.identifier;
  g_set_prgname(app_id.c_str());
  // GTK's own options (--display, ...) are taken out first; no display is opened here
  gtk_parse_args(&argc, &argv);
  answer_information_options(argc, argv, app_config.version);

  // A second start hands over and ends before any window exists.
  auto folder = platform::private_runtime_folder(app_id);
  if (!folder) fatal(folder.error());
  auto lock = platform::InstanceLock::acquire(*folder, app_id);
  if (!lock) fatal(lock.error());
  if (!(*lock)->primary()) {
    platform::hand_over_to_primary(*folder, app_id, {args, current_folder()},
                                   std::chrono::seconds(5));
    _exit(0);
  }

  auto page_font_rule = ask_page_font_rule(app_config.page_fonts);
  config::ApplicationContext context = build_context();
  context.assets = assets::embedded_assets();

  platform::apply_renderer_workaround();
  if (!gtk_init_check(&argc, &argv)) fatal("error while running Keldra: " + no_display_text());
  // WM_CLASS both ways the app id, as the menu entry's StartupWMClass says
  gdk_set_program_class(app_id.c_str());
  // the menus GTK draws for the page (a right click, a select's list) dark as the page is
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

  GtkShell shell(std::move(context), std::move(args), std::move(*lock), std::move(page_font_rule));
  // caught from here on, handled once the loop runs
  quit_on_signals(shell);
  if (auto window = shell.create_main_window(); !window) fatal(window.error());
  if (auto setup = setup_app(shell); !setup) fatal(setup.error());
  gtk_main();
  shell.exit(0);
}

void app_main(int argc, char** argv) { run(argc, argv); }

}  // namespace

int runtime_entry(int argc, char** argv) {
  try {
    app_main(argc, argv);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
  }
  return 101;
}

}  // namespace keldra

int main(int argc, char** argv) { return keldra::runtime_entry(argc, argv); }
