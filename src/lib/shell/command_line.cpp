/*
 * Scans the arguments left to right and returns at the first decisive one: an information option,
 * or an unknown option, which refuses the start. If the scan reaches the end, or "--", the default
 * Run action with no text is returned.
 */
#include "lib/shell/command_line.h"

#include <algorithm>

namespace keldra {

CommandLine read_command_line(const std::vector<std::string>& args, const std::string& version,
                              const std::vector<std::string>& also_accepted) {
  for (const std::string& arg : args) {
    // Options after "--" are never looked at, so "-- --bogus" still runs.
    if (arg == "--") break;
    if (arg == "--version") return {CommandLine::Action::PrintVersion, "Keldra " + version + "\n"};
    if (arg == "--help" || arg == "-h") {
      return {CommandLine::Action::PrintHelp,
              "Usage: keldra [--hidden]\n"
              "A desktop companion for players of Star Citizen.\n"
              "\n"
              "  --hidden    start in the notification area, with the window hidden\n"
              "  --version   print the version and exit\n"
              "  --help      print this help and exit\n"};
    }
    // A lone "-" and words without a leading dash are skipped, for example "some-word"; option
    // matching is exact, so "--Hidden" is not skipped.
    if (arg == "--hidden" || arg.size() < 2 || arg[0] != '-') continue;
    // Build-specific options are skipped only on an exact match.
    if (std::find(also_accepted.begin(), also_accepted.end(), arg) != also_accepted.end()) continue;
    return {CommandLine::Action::Refuse,
            "keldra: unknown option '" + arg + "'\nTry 'keldra --help' for the options.\n"};
  }
  return {};
}

}  // namespace keldra
