// scanvale-cli: the window program's commands from a terminal, for a whole site.
//
//   scanvale-cli COMMAND [options]     (scanvale-cli COMMAND --help lists them)
//   scanvale-cli --version

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "support/program_version.h"

namespace {

using namespace scanvale::cli;

// One row per command: the word on the command line, the function that gets the words after it,
// and the summary shown in the top usage.
struct CommandEntry {
  const char* name;
  int (*run)(const Words&);
  const char* summary;
};

// TopUsage lists the commands in this order, and main matches args[0] against the names exactly.
constexpr CommandEntry kCommands[] = {
    {"search", SearchCommand, "find the devices and print them"},
    {"version", VersionCommand, "ask devices for their firmware version"},
    {"restart", RestartCommand, "restart devices"},
    {"default", DefaultCommand, "reset devices to their factory defaults"},
    {"api", ApiCommand, "send an API request to devices"},
    {"upgrade", UpgradeCommand, "upload firmware to devices"},
    {"config-upload", ConfigUploadCommand, "upload a configuration file to devices"},
    {"set-network", SetNetworkCommand, "change devices' network settings"},
};

std::string TopUsage() {
  std::string text =
      "usage: scanvale-cli COMMAND [options]\n"
      "       scanvale-cli COMMAND --help\n"
      "       scanvale-cli --version\n"
      "\n"
      "Commands:\n";
  for (const CommandEntry& c : kCommands) {
    std::string name = c.name;
    // Pads each name to 16 characters so the summaries line up in one column. resize would cut off
    // any name longer than that.
    name.resize(16, ' ');
    text += "  " + name + c.summary + "\n";
  }
  text +=
      "\n"
      "Exit status: 0 every chosen device succeeded (search: the search ran), 3 at least one\n"
      "device failed, 1 the adapter or relay could not be used, 2 bad arguments or a plan\n"
      "that failed its checks.\n";
  return text;
}

int PrintVersion() {
  std::cout << scanvale::VersionLine("scanvale-cli") << std::flush;
  // A failed write to stdout turns into kExitUsage.
  return std::cout ? kExitOk : kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const Words args(argv + 1, argv + argc);
  if (args.empty()) {
    // With no words at all, the usage goes to stderr as an error. An explicit help request prints
    // the same text to stdout and succeeds.
    std::cerr << TopUsage();
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << TopUsage();
    return kExitOk;
  }
  if (args[0] == "--version") return PrintVersion();
  const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandEntry& c) { return args[0] == c.name; });
  if (command == std::end(kCommands)) {
    std::cerr << "scanvale-cli: unknown command '" << args[0] << "'\n" << TopUsage();
    return kExitUsage;
  }
  const Words rest(args.begin() + 1, args.end());
  // A "--version" word anywhere after the command prints the version instead of running the
  // command.
  if (std::find(rest.begin(), rest.end(), "--version") != rest.end()) return PrintVersion();
  return command->run(rest);
}
