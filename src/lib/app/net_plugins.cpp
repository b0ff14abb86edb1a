/*
 * Registers the network-facing commands on a PluginHost, with every handler closing over one
 * shared NetState. HTTP requests go through three steps: fetch returns a request id, fetch_send
 * turns it into status, headers and a response id, and fetch_read_body returns that body as
 * base64. Results from FetchRequests are reposted to the event loop through on_loop before they
 * are answered. The updater check runs on the job pool and stores each update it finds under a
 * fresh id in a mutex-guarded map. download_and_install looks that id up again, and
 * resources|close drops it.
 */
#include "lib/app/net_plugins.h"

#include <map>
#include <memory>
#include <mutex>

#include "lib/config/allow_list.h"
#include "lib/config/grants.h"
#include "lib/config/minisign_key.h"
#include "lib/net/address.h"
#include "lib/net/fetch_requests.h"
#include "lib/net/restart.h"
#include "lib/net/updater.h"

namespace keldra {
namespace {

using json = nlohmann::json;

// Writes compact JSON and keeps non-ASCII text as UTF-8. Invalid UTF-8 is replaced instead of
// making nlohmann throw.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Only an unsigned JSON integer counts as an id. A negative number, a float or the string "5" all
// give nullopt.
std::optional<std::uint64_t> rid_of(const json& args) {
  if (!args.contains("rid") || !args["rid"].is_number_unsigned()) return std::nullopt;
  return args["rid"].get<std::uint64_t>();
}

// Everything the handlers share, alive as long as the host keeps them.
struct NetState {
  // The fetch allow-list is looked up once, here, and copied into the admission check; with none
  // configured, every address is refused. This relies on env being declared before fetches, so env
  // is already filled when fetches is built from it.
  explicit NetState(NetPluginEnvironment e)
      : env(std::move(e)),
        fetches(
            [list = config::find_allow_list(env.context.capabilities, "fetch")](const net::Address& address)
                -> Status {
              if (!list) return Error{"No fetch allow-list is configured."};
              return net::admit_listed(*list, address);
            },
            env.http) {}

  // Hands an answer from the transfer thread to the event loop.
  Responder on_loop(Responder respond) {
    // post and respond are copied into the wrapper, and the answer is moved into the posted
    // closure, so nothing refers to the transfer thread's stack by the time respond runs on the
    // loop.
    return [post = env.post, respond](Result<std::string> answer) {
      post([respond, answer = std::move(answer)] { respond(answer); });
    };
  }

  // Built fresh on each call from the current config. Only the first configured endpoint is used,
  // and an empty endpoint list gives an empty endpoint string.
  net::UpdaterSettings updater() const {
    const auto& u = env.context.config.updater;
    net::UpdaterSettings s;
    s.endpoint = u.endpoints.empty() ? std::string() : u.endpoints.front();
    s.pubkey = u.pubkey;
    s.current_version = env.context.config.version;
    s.target = env.program_path;
    s.http = env.http;
    return s;
  }

  NetPluginEnvironment env;
  net::FetchRequests fetches;
  // Guards next_update and updates, which the job pool and the loop thread both touch.
  std::mutex mu;
  // Starts at 1 and only grows, so an id removed by resources|close is not handed out again.
  std::uint64_t next_update = 1;
  std::map<std::uint64_t, net::Update> updates;  // handles until resources|close
};

using State = std::shared_ptr<NetState>;

// `address` is the string the host's grant check admitted, taken from clientConfig.url. A request
// without "method" passes, while any method other than the string "GET" is refused, including a
// non-string value.
void http_fetch(const State& s, const json& args, const std::string& address, Responder respond) {
  const json* config = args.contains("clientConfig") ? &args["clientConfig"] : nullptr;
  if (!config || !config->is_object() || address.empty()) {
    respond(Error{"plugin:http|fetch needs clientConfig with an address."});
    return;
  }
  if (config->contains("method") && (*config)["method"] != "GET") {
    respond(Error{"Only GET requests are sent."});
    return;
  }
  auto rid = s->fetches.fetch(address);
  // The id is sent as decimal text such as "42", which the page reads as a JSON number.
  respond(rid ? Result<std::string>(std::to_string(*rid)) : Result<std::string>(Error{rid.error()}));
}

void http_fetch_send(const State& s, const json& args, Responder respond) {
  const auto rid = rid_of(args);
  if (!rid) return respond(Error{"plugin:http|fetch_send needs a request id."});
  s->fetches.send(*rid, [respond = s->on_loop(std::move(respond))](Result<net::FetchResponse> r) {
    if (!r) return respond(Error{r.error()});
    json headers = json::array();
    // Headers become [name, value] pairs in an array, so order and repeated names are kept.
    for (const auto& h : r->headers) headers.push_back({h.name, h.value});
    respond(dump({{"status", r->status},
                  {"statusText", r->status_text},
                  {"url", r->url},
                  {"headers", headers},
                  {"rid", r->response_rid}}));
  });
}

void http_fetch_read_body(const State& s, const json& args, Responder respond) {
  const auto rid = rid_of(args);
  if (!rid) return respond(Error{"plugin:http|fetch_read_body needs a response id."});
  s->fetches.read_body(*rid, [respond = s->on_loop(std::move(respond))](Result<std::string> body) {
    // Base64 text: bytes pass the bridge's JSON unchanged and compactly.
    respond(body ? Result<std::string>(dump(config::encode_base64(*body)))
                 : Result<std::string>(Error{body.error()}));
  });
}

// A "timeout" counts only as an unsigned integer of milliseconds; otherwise kCheckTimeLimit
// applies.
void updater_check(const State& s, const json& args, Responder respond) {
  std::chrono::milliseconds limit = net::kCheckTimeLimit;
  if (args.contains("timeout") && args["timeout"].is_number_unsigned())
    limit = std::chrono::milliseconds(args["timeout"].get<std::uint64_t>());
  s->env.jobs.run(
      "plugin:updater|check",
      [s, limit]() -> JobResult {
        auto found = net::check_for_update(s->updater(), limit);
        if (!found) return Error{found.error()};
        // No update available answers JSON null, while a failed check answers an error.
        if (!*found) return std::string("null");
        std::lock_guard lock(s->mu);
        const std::uint64_t rid = s->next_update++;
        // A fresh id always inserts a new entry. The lock is held through the dump, so the
        // reference to the stored entry is read before any other thread can touch the map.
        const net::Update& u = s->updates.emplace(rid, **found).first->second;
        return dump({{"rid", rid},
                     {"version", u.version},
                     {"currentVersion", u.current_version},
                     {"date", u.date},
                     {"body", u.body}});
      },
      std::move(respond));
}

// The page's progress message for one download event.
json progress_message(const net::DownloadEvent& e) {
  // contentLength is null when the size is unknown. kFinished, and any other kind, ends up as the
  // data-less "Finished" message after the switch.
  switch (e.kind) {
    case net::DownloadEvent::Kind::kStarted:
      return {{"event", "Started"},
              {"data", {{"contentLength", e.content_length ? json(*e.content_length) : json()}}}};
    case net::DownloadEvent::Kind::kProgress:
      return {{"event", "Progress"}, {"data", {{"chunkLength", e.chunk_length}}}};
    case net::DownloadEvent::Kind::kFinished:
      break;
  }
  return {{"event", "Finished"}};
}

// The update is copied out under the lock, so the long download does not hold the mutex. The entry
// stays in the map, so the same id can be tried again.
void updater_download_and_install(const State& s, const json& args, Responder respond) {
  const auto rid = rid_of(args);
  std::optional<net::Update> update;
  if (rid) {
    std::lock_guard lock(s->mu);
    if (auto it = s->updates.find(*rid); it != s->updates.end()) update = it->second;
  }
  if (!update) return respond(Error{"The update is no longer available; check again."});
  // onEvent is added as JSON text: 7 gives "updater-progress:7", and the string "a" gives
  // "updater-progress:\"a\"" with its quotes. A missing onEvent gives "updater-progress:0".
  const std::string channel =
      "updater-progress:" + (args.contains("onEvent") ? args["onEvent"].dump() : std::string("0"));
  s->env.jobs.run(
      "plugin:updater|download_and_install",
      [s, update = *update, channel]() -> JobResult {
        // The [&] capture is valid only because the callback runs inside this call. Each event's
        // text is rendered now and emitted later on the event loop.
        auto installed = net::download_and_install(s->updater(), update, [&](const net::DownloadEvent& e) {
          s->env.post([s, channel, text = dump(progress_message(e))] { s->env.emit(channel, text); });
        });
        if (!installed) return Error{installed.error()};
        return std::string("null");
      },
      std::move(respond));
}

// Answers null whether or not the id is known. Only updater handles live here, so fetch ids are
// unaffected.
void close_resource(const State& s, const json& args, Responder respond) {
  if (const auto rid = rid_of(args)) {
    std::lock_guard lock(s->mu);
    s->updates.erase(*rid);
  }
  respond(std::string("null"));
}

void restart(const State& s, Responder respond) {
  // Starts the same program_path that updater() hands to the updater as its target.
  auto failed = net::restart_process(s->env.program_path, s->env.argv, s->env.release_for_restart);
  respond(Error{failed.error()});  // only reached when the new process could not start
}

}  // namespace

// Each handler holds the shared_ptr, so the state lives as long as any handler or queued job that
// captured it.
void add_net_plugins(PluginHost& host, NetPluginEnvironment env) {
  auto s = std::make_shared<NetState>(std::move(env));
  host.add("plugin:http|fetch", [s](const json& args, const std::string& address, Responder respond) {
    http_fetch(s, args, address, std::move(respond));
  });
  host.add("plugin:http|fetch_send", [s](const json& args, const std::string&, Responder respond) {
    http_fetch_send(s, args, std::move(respond));
  });
  host.add("plugin:http|fetch_read_body", [s](const json& args, const std::string&, Responder respond) {
    http_fetch_read_body(s, args, std::move(respond));
  });
  host.add("plugin:http|fetch_cancel", [s](const json& args, const std::string&, Responder respond) {
    // Answers null even when there is no id or the id is unknown.
    if (const auto rid = rid_of(args)) s->fetches.cancel(*rid);
    respond(std::string("null"));
  });
  host.add("plugin:http|fetch_cancel_body", [s](const json& args, const std::string&, Responder respond) {
    if (const auto rid = rid_of(args)) s->fetches.cancel_body(*rid);
    respond(std::string("null"));
  });
  host.add("plugin:updater|check", [s](const json& args, const std::string&, Responder respond) {
    updater_check(s, args, std::move(respond));
  });
  host.add("plugin:updater|download_and_install", [s](const json& args, const std::string&, Responder respond) {
    updater_download_and_install(s, args, std::move(respond));
  });
  host.add("plugin:resources|close", [s](const json& args, const std::string&, Responder respond) {
    close_resource(s, args, std::move(respond));
  });
  host.add("plugin:process|restart",
           [s](const json&, const std::string&, Responder respond) { restart(s, std::move(respond)); });
}

}  // namespace keldra
