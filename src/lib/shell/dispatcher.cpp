/*
 * Routes a named command from the page to its handler and hands the outcome to a Responder.
 * set_close_to_tray is answered directly. Six gameplay commands need ctx.gameplay, and four of
 * them are answered at once. The snapshot and drilldown queries are passed to ctx.jobs with copies
 * of their inputs. Each handled name passes respond on exactly once, either by calling it or by
 * giving it to ctx.jobs. Unknown names return false and leave respond untouched.
 */
#include "lib/shell/dispatcher.h"

#include "gameplay/capture/status.h"
#include "gameplay/capture/tracker_commands.h"
#include "gameplay/history/drilldown_query.h"
#include "gameplay/history/records.h"
#include "gameplay/history/snapshot_query.h"
#include "lib/shell/command_args.h"

namespace keldra {
namespace {

using json = nlohmann::json;

// A successful status becomes the JSON text "null".
Result<std::string> null_or(const Status& status) {
  if (!status) return Error{status.error()};
  return std::string("null");
}

// The arguments are read in a fixed order, and the first bad one is the error returned; all of
// them are optional.
Result<std::string> snapshot_job(const GameplayState& state, const std::string& name, const json& args) {
  const CommandArgs a(name, args);
  auto session = a.optional_i64("sessionId");
  if (!session) return Error{session.error()};
  auto category = a.optional_text("category");
  if (!category) return Error{category.error()};
  auto search = a.optional_text("search");
  if (!search) return Error{search.error()};
  auto offset = a.optional_u32("offset");
  if (!offset) return Error{offset.error()};
  auto limit = a.optional_u32("limit");
  if (!limit) return Error{limit.error()};
  auto snapshot = run_snapshot_query(state, *session, *category, *search, *offset, *limit);
  if (!snapshot) return Error{snapshot.error()};
  std::string out;
  serialize_gameplay_snapshot(*snapshot, out);
  return out;
}

// metric is required and is checked before the optional arguments.
Result<std::string> drilldown_job(const GameplayState& state, const std::string& name, const json& args) {
  const CommandArgs a(name, args);
  auto metric = a.text("metric");
  if (!metric) return Error{metric.error()};
  auto session = a.optional_i64("sessionId");
  if (!session) return Error{session.error()};
  auto group = a.optional_text("groupKey");
  if (!group) return Error{group.error()};
  auto limit = a.optional_u32("limit");
  if (!limit) return Error{limit.error()};
  auto drilldown = run_drilldown_query(state, *metric, *session, *group, *limit);
  if (!drilldown) return Error{drilldown.error()};
  std::string out;
  serialize_gameplay_drilldown(*drilldown, out);
  return out;
}

Error state_not_managed(std::string_view command) {
  return Error{"state not managed for field `state` on command `" + std::string(command) +
               "`. You must call `.manage()` before using this command"};
}

}  // namespace

bool dispatch_command(std::string_view name, const json& args, Responder respond,
                      DispatchContext& ctx) {
  const CommandArgs a(name, args);
  // A relaxed store orders nothing else with the flag; it only publishes the flag's own value.
  if (name == "set_close_to_tray") {
    auto enabled = a.boolean("enabled");
    if (!enabled) {
      respond(Error{enabled.error()});
    } else {
      ctx.desktop.close_to_tray.store(*enabled, std::memory_order_relaxed);
      respond(std::string("null"));
    }
    return true;
  }

  const bool gameplay = name == "rescan_game_logs" || name == "set_game_log_path" ||
                        name == "get_gameplay_status" || name == "auto_detect_game_log" ||
                        name == "get_gameplay_snapshot" || name == "get_gameplay_drilldown";
  // Returning false tells the caller the name is not handled here; respond has not been called.
  if (!gameplay) return false;
  if (!ctx.gameplay) {
    respond(state_not_managed(name));
    return true;
  }
  const GameplayState& state = *ctx.gameplay;

  if (name == "rescan_game_logs") {
    respond(null_or(rescan_game_logs(state)));
  } else if (name == "set_game_log_path") {
    auto path = a.text("path");
    respond(path ? null_or(set_game_log_path(state, *path)) : Result<std::string>(Error{path.error()}));
  } else if (name == "get_gameplay_status") {
    std::string out;
    serialize_gameplay_status(read_gameplay_status(*state.tracker), out);
    respond(std::move(out));
  } else if (name == "auto_detect_game_log") {
    auto found = auto_detect_game_log(state, ctx.install_roots());
    if (!found) {
      respond(Error{found.error()});
    } else {
      // The found path is dumped compactly as a JSON string; invalid UTF-8 is replaced rather than
      // raising an exception, and none becomes "null".
      respond(*found ? json(**found).dump(-1, ' ', false, json::error_handler_t::replace)
                     : std::string("null"));
    }
  } else {
    // The job owns copies: the path and a second handle to the shared tracker.
    const std::string command(name);
    // Each lambda captures state, the command name and args by value, so the job does not refer to
    // this call's arguments.
    auto job = name == "get_gameplay_snapshot"
                   ? std::function<JobResult()>([state, command, args] { return snapshot_job(state, command, args); })
                   : std::function<JobResult()>([state, command, args] { return drilldown_job(state, command, args); });
    // respond is handed to the job runner and is not called here.
    ctx.jobs.run(command, std::move(job), std::move(respond));
  }
  return true;
}

}  // namespace keldra
