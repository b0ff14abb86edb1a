// Build-time generator: turns config/*.json (and the 32x32 RGBA icon) into the
// C++ definitions declared in lib/config/built_in.h. Checks the data as it
// goes, so a bad host, mask, grant or key fails the build, not the start.
//
//   config_gen CONFIG_DIR ICON_RGBA OUT_CPP [--endpoint URL] [--pubkey TEXT]

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/config/font_family_name.h"
#include "lib/config/minisign_key.h"
#include "lib/config/url.h"

namespace {

using nlohmann::json;
using keldra::config::parse_url;
using keldra::config::plain_font_family;

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

json read_json(const std::string& path) {
  json j = json::parse(read_file(path), nullptr, false);
  if (j.is_discarded()) fail(path + " is not valid JSON");
  return j;
}

// A C++ string literal; octal escapes always end after three digits.
std::string literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string text(const json& j, const char* key, const std::string& where) {
  if (!j.contains(key) || !j[key].is_string()) fail(where + ": \"" + key + "\" must be a text");
  return j[key].get<std::string>();
}

std::string snake_case(const std::string& camel) {
  std::string out;
  for (char c : camel) {
    if (c >= 'A' && c <= 'Z') {
      out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// Each key of a window becomes the WindowConfig field of the same name in
// snake case; an unknown key fails to compile. null means "not set".
void emit_window(std::ostream& o, const json& w) {
  if (!w.is_object()) fail("app.json: a window must be an object");
  o << "  {\n    WindowConfig w;\n";
  for (const auto& [key, value] : w.items()) {
    const std::string field = "w." + snake_case(key);
    if (value.is_null()) continue;
    if (value.is_boolean()) {
      o << "    " << field << " = " << (value.get<bool>() ? "true" : "false") << ";\n";
    } else if (value.is_number_integer()) {
      o << "    " << field << " = " << value.get<long long>() << ";\n";
    } else if (value.is_string()) {
      o << "    " << field << " = " << literal(value.get<std::string>()) << ";\n";
    } else {
      fail("app.json: window key \"" + key + "\" must be a boolean, an integer, a text or null");
    }
  }
  o << "    c.windows.push_back(std::move(w));\n  }\n";
}

// A bare host name (no port, nothing that parses as more); else the build fails.
void check_host(const std::string& host, const std::string& where) {
  auto url = parse_url("https://" + host + "/");
  if (!url || url->host != host || url->port) fail(where + ": bad host \"" + host + "\"");
}

// services.json's video hosts: the only pages the page may frame.
std::vector<std::string> frame_hosts(const json& services) {
  if (!services.contains("videoHosts") || !services["videoHosts"].contains("hosts") ||
      !services["videoHosts"]["hosts"].is_array()) {
    fail("services.json: \"videoHosts\" needs a list of \"hosts\"");
  }
  std::vector<std::string> hosts;
  for (const json& host : services["videoHosts"]["hosts"]) {
    hosts.push_back(host.is_string() ? host.get<std::string>() : "");
    check_host(hosts.back(), "services.json videoHosts");
  }
  return hosts;
}

// fonts.json's text fonts, each a plain name.
std::vector<std::string> page_fonts(const json& fonts) {
  if (!fonts.contains("text") || !fonts["text"].is_array() || fonts["text"].empty())
    fail("fonts.json: \"text\" needs a list of font families");
  std::vector<std::string> families;
  for (const json& family : fonts["text"]) {
    const std::string name = family.is_string() ? family.get<std::string>() : "";
    if (!plain_font_family(name)) fail("fonts.json: bad font family \"" + name + "\"");
    families.push_back(name);
  }
  return families;
}

// page_background.json's colour, as "#rrggbb", which GTK and the web engine both parse.
std::string page_background(const json& background) {
  const std::string colour = text(background, "colour", "page_background.json");
  const bool hex = colour.size() == 7 && colour[0] == '#' &&
                   colour.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
  if (!hex) fail("page_background.json: \"colour\" must be #rrggbb, not \"" + colour + "\"");
  return colour;
}

// The page's policy: strict for what can act (only its own scripts, frames
// only from the video hosts, connections to the page's origin alone, as
// outside data comes through the HTTP bridge), open for what is only shown:
// pictures and media from any https address.
std::string content_security_policy(const std::vector<std::string>& frames) {
  std::string frame_src;
  for (const std::string& host : frames) frame_src += " https://" + host;
  if (frame_src.empty()) frame_src = " 'none'";
  return "default-src 'self'; script-src 'self'; object-src 'none'; base-uri 'none'; frame-src" + frame_src +
         "; img-src 'self' data: blob: https:; media-src 'self' blob: https:; connect-src 'self'";
}

void emit_app_config(std::ostream& o, const json& app, const json& services, const json& fonts,
                     const json& background, const std::string& endpoint, const std::string& pubkey) {
  const json& package = app.at("package");
  const json& build = app.at("build");
  const json& updater = app.at("updater");
  std::vector<std::string> endpoints;
  if (!endpoint.empty()) {
    endpoints.push_back(endpoint);
  } else {
    for (const json& e : updater.at("endpoints")) endpoints.push_back(e.get<std::string>());
  }
  if (endpoints.empty()) fail("the updater needs a release feed address");
  for (const std::string& e : endpoints) {
    auto url = parse_url(e);
    if (!url || url->scheme != "https") fail("the release feed address must be https: " + e);
  }
  const std::string key = pubkey.empty() ? text(updater, "pubkey", "app.json updater") : pubkey;
  if (auto decoded = keldra::config::decode_minisign_public_key(key); !decoded) {
    fail("updater public key: " + decoded.error());
  }

  o << "AppConfig built_in_app_config() {\n  AppConfig c;\n";
  o << "  c.product_name = " << literal(text(app, "productName", "app.json")) << ";\n";
  o << "  c.version = " << literal(text(app, "version", "app.json")) << ";\n";
  o << "  c.identifier = " << literal(text(app, "identifier", "app.json")) << ";\n";
  o << "  c.package.name = " << literal(text(package, "name", "app.json package")) << ";\n";
  o << "  c.package.version = c.version;\n";
  o << "  c.package.authors = " << literal(text(package, "authors", "app.json package")) << ";\n";
  o << "  c.package.description = " << literal(text(package, "description", "app.json package")) << ";\n";
  o << "  c.package.machine_name = " << literal(text(package, "machineName", "app.json package")) << ";\n";
  o << "  c.build.frontend_dist = " << literal(text(build, "frontendDist", "app.json build")) << ";\n";
  o << "  c.build.dev_url = " << literal(text(build, "devUrl", "app.json build")) << ";\n";
  for (const json& w : app.at("windows")) emit_window(o, w);
  for (const json& icon : app.at("bundle").at("icons")) {
    o << "  c.bundle_icons.push_back(" << literal(icon.get<std::string>()) << ");\n";
  }
  for (const std::string& e : endpoints) o << "  c.updater.endpoints.push_back(" << literal(e) << ");\n";
  o << "  c.updater.pubkey = " << literal(key) << ";\n";
  o << "  c.updater.windows_install_mode = "
    << literal(text(updater.at("windows"), "installMode", "app.json updater.windows")) << ";\n";
  const std::vector<std::string> frames = frame_hosts(services);
  for (const std::string& host : frames) o << "  c.frame_hosts.push_back(" << literal(host) << ");\n";
  for (const std::string& family : page_fonts(fonts))
    o << "  c.page_fonts.push_back(" << literal(family) << ");\n";
  o << "  c.page_background = " << literal(page_background(background)) << ";\n";
  const json& csp = app.at("security").at("csp");
  o << "  c.csp = " << literal(csp.is_null() ? content_security_policy(frames) : csp.get<std::string>())
    << ";\n";
  o << "  return c;\n}\n\n";
}

// The host of one mask: the service's "host", or entry "hostIndex" of its
// "hosts". An empty host is a service not configured yet; it admits nothing.
std::string mask_host(const json& services, const json& mask, const std::string& where) {
  const std::string service = text(mask, "service", where);
  if (!services.contains(service)) fail(where + ": unknown service \"" + service + "\"");
  const json& s = services[service];
  std::string host;
  if (s.contains("hosts")) {
    if (!mask.contains("hostIndex") || !mask["hostIndex"].is_number_unsigned() ||
        mask["hostIndex"].get<size_t>() >= s["hosts"].size()) {
      fail(where + ": service \"" + service + "\" has several hosts; give a valid \"hostIndex\"");
    }
    host = s["hosts"][mask["hostIndex"].get<size_t>()].get<std::string>();
  } else {
    host = text(s, "host", "services.json " + service);
  }
  if (!host.empty()) check_host(host, "services.json " + service);
  return host;
}

void emit_capabilities(std::ostream& o, const json& grants, const json& lists, const json& services) {
  o << "Capabilities built_in_capabilities() {\n  Capabilities c;\n";
  o << "  c.window = " << literal(text(grants, "window", "grants.json")) << ";\n";
  o << "  c.allowed = {\n";
  std::set<std::string> seen;
  for (const json& plugin : grants.at("plugins")) {
    const std::string name = text(plugin, "plugin", "grants.json");
    const std::string list = plugin.value("allowList", "");
    if (!list.empty() && !lists.contains(list)) fail("grants.json " + name + ": unknown allow-list " + list);
    for (const json& command : plugin.at("commands")) {
      const std::string full = "plugin:" + name + "|" + command.get<std::string>();
      if (!seen.insert(full).second) fail("grants.json: " + full + " is granted twice");
      o << "      {" << literal(full) << ", " << literal(list) << "},\n";
    }
  }
  o << "  };\n";
  for (const auto& [name, masks] : lists.items()) {
    o << "  c.allow_lists.push_back({" << literal(name) << ", {\n";
    for (const json& mask : masks) {
      const std::string where = "allowlists.json " + name;
      const std::string path = text(mask, "path", where);
      if (!path.starts_with("/") || path.find_first_of("?#\\ ") != std::string::npos) {
        fail(where + ": bad path mask \"" + path + "\"");
      }
      o << "      {" << literal(text(mask, "service", where)) << ", " << literal(mask_host(services, mask, where))
        << ", " << literal(path) << "},\n";
    }
    o << "  }});\n";
  }
  o << "  return c;\n}\n\n";
}

void emit_icon(std::ostream& o, const std::string& pixels) {
  if (pixels.size() != 32 * 32 * 4) fail("the window icon must be 4096 bytes of 32x32 RGBA");
  o << "namespace {\nconst uint8_t kWindowIcon[" << pixels.size() << "] = {";
  for (size_t i = 0; i < pixels.size(); ++i) {
    o << (i % 24 == 0 ? "\n    " : " ") << static_cast<unsigned>(static_cast<unsigned char>(pixels[i])) << ",";
  }
  o << "\n};\n}  // namespace\n\n";
  o << "std::span<const uint8_t> built_in_window_icon() { return kWindowIcon; }\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 4) fail("usage: config_gen CONFIG_DIR ICON_RGBA OUT_CPP [--endpoint URL] [--pubkey TEXT]");
    const std::string dir = argv[1];
    std::string endpoint, pubkey;
    for (int i = 4; i + 1 < argc; i += 2) {
      const std::string flag = argv[i];
      if (flag == "--endpoint") endpoint = argv[i + 1];
      else if (flag == "--pubkey") pubkey = argv[i + 1];
      else fail("unknown option " + flag);
    }
    const json app = read_json(dir + "/app.json");
    const json grants = read_json(dir + "/grants.json");
    const json lists = read_json(dir + "/allowlists.json");
    const json services = read_json(dir + "/services.json");
    const json fonts = read_json(dir + "/fonts.json");
    const json background = read_json(dir + "/page_background.json");

    std::ostringstream o;
    o << "// Generated by config_gen from config/*.json and icons/32x32.rgba: do not edit.\n"
      << "#include \"lib/config/built_in.h\"\n\nnamespace keldra::config {\n\n";
    emit_icon(o, read_file(argv[2]));
    emit_app_config(o, app, services, fonts, background, endpoint, pubkey);
    emit_capabilities(o, grants, lists, services);
    o << "}  // namespace keldra::config\n";

    // Rewrite only on change, so an unchanged configuration rebuilds nothing.
    const std::string out_path = argv[3];
    std::ifstream old(out_path, std::ios::binary);
    if (old && std::string(std::istreambuf_iterator<char>(old), {}) == o.str()) return 0;
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out << o.str();
    if (!out.flush()) fail("cannot write " + out_path);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "config_gen: " << e.what() << "\n";
    return 1;
  }
}
