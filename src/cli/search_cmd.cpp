// `scanvale-cli search`: the window's search from a terminal, for scripted inventories.

#include <iostream>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/search_run_cli.h"
#include "output/device_list_writers.h"

namespace scanvale::cli {

int SearchCommand(const Words& args) {
  SearchCommandOptions options;
  std::string error;
  // The words are parsed before --help is looked at, so words that do not parse fail even
  // alongside --help.
  if (!ParseSearchOptions(args, options, error)) return UsageError("search", error);
  if (options.help) {
    std::cout << SearchUsage();
    return kExitOk;
  }
  SearchWindowState state;
  if (const int status = RunCliSearch("search", options, state); status != kExitOk) return status;
  WriteDeviceList(std::cout, options.format, state.table);
  std::cout.flush();
  // A failed write of the list to stdout turns into kExitUsage.
  return std::cout ? kExitOk : kExitUsage;
}

}  // namespace scanvale::cli
