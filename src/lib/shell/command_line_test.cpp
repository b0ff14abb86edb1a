/*
 * Checks the action chosen for various argument lists, including the rule that the first decisive
 * argument wins. It also checks the texts printed for version, help and refusal.
 */
#include "lib/shell/command_line.h"

#include <gtest/gtest.h>

namespace keldra {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, ActionsOfEachArgumentList) {
  const struct {
    std::vector<std::string> args;
    Action action;
  } cases[] = {
      {{}, Action::Run},
      {{"--hidden"}, Action::Run},
      {{"some-word", "-"}, Action::Run},  // words that are no options stay ignored
      {{"--version"}, Action::PrintVersion},
      {{"--hidden", "--version"}, Action::PrintVersion},
      {{"--hidden", "--help"}, Action::PrintHelp},
      {{"-h"}, Action::PrintHelp},
      {{"--help", "--bogus"}, Action::PrintHelp},
      {{"--bogus", "--help"}, Action::Refuse},
      {{"--Hidden"}, Action::Refuse},  // exact, as --hidden itself is
      {{"-x"}, Action::Refuse},
      {{"--", "--bogus"}, Action::Run},
  };
  // With also_accepted the same option runs; without it the option is refused.
  EXPECT_EQ(read_command_line({"--automation"}, "1.2.3", {"--automation"}).action, Action::Run);
  EXPECT_EQ(read_command_line({"--automation"}, "1.2.3").action, Action::Refuse);
  for (const auto& c : cases) {
    std::string joined;
    // The joined list only labels a failing case in the test output.
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(read_command_line(c.args, "1.2.3").action, c.action) << joined;
  }
}

TEST(CommandLine, TextsNameTheVersionTheOptionsAndTheRefusedOption) {
  // The version text is "Keldra " plus the given version and a newline.
  EXPECT_EQ(read_command_line({"--version"}, "0.32.1").text, "Keldra 0.32.1\n");
  const std::string help = read_command_line({"--help"}, "0.32.1").text;
  for (const char* option : {"--hidden", "--version", "--help"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_NE(read_command_line({"--bogus"}, "0.32.1").text.find("'--bogus'"), std::string::npos);
}

}  // namespace
}  // namespace keldra
