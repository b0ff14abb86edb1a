#pragma once
// What the command line asks for, read before anything else starts: the
// information options answer and end the process without a window or a
// hand-over to a running one.

#include <string>
#include <vector>

namespace keldra {

struct CommandLine {
  enum class Action { Run, PrintVersion, PrintHelp, Refuse } action = Action::Run;
  std::string text;  // what to print for every action but Run (stdout, or stderr for Refuse)
};

// `args` without the program path and without GTK's own options. Known:
// --hidden, --version, --help (-h) and the build's own `also_accepted`; "--"
// ends the options; other words are ignored, as before. The first information
// option wins; an unknown option refuses the start.
CommandLine read_command_line(const std::vector<std::string>& args, const std::string& version,
                              const std::vector<std::string>& also_accepted = {});

}  // namespace keldra
