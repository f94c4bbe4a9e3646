// scanvale-cli: the search of the window program from a terminal, for scripted inventories.
//
//   scanvale-cli search [options]     (scanvale-cli search --help lists them)
//   scanvale-cli --version

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "discovery/discovery_hooks.h"
#include "discovery/search_command.h"
#include "discovery/search_run.h"
#include "output/device_list_writers.h"
#include "output/text_escape.h"
#include "protocol/net_adapters.h"
#include "support/dispatcher.h"
#include "support/program_version.h"

namespace {

using namespace scanvale;

constexpr int kExitOk = 0;
constexpr int kExitAdapter = 1;
constexpr int kExitUsage = 2;

const char* kTopUsage =
    "usage: scanvale-cli search [options]\n"
    "       scanvale-cli search --help\n"
    "       scanvale-cli --version\n";

int RunSearch(const std::vector<std::string>& args) {
  SearchCommandOptions options;
  std::string error;
  if (!ParseSearchOptions(args, options, error)) {
    std::cerr << "scanvale-cli search: " << error << "\n"
              << "Try 'scanvale-cli search --help'.\n";
    return kExitUsage;
  }
  if (options.help) {
    std::cout << SearchUsage();
    return kExitOk;
  }

  std::vector<AdapterFacts> adapters;
  int adapterError = 0;
  ReadPlatformAdapters(adapters, adapterError);
  if (!ChooseRelayAdapter(options, adapters, error)) {
    std::cerr << "scanvale-cli search: " << error << "\n";
    return kExitUsage;
  }

  const SearchTexts texts;
  NetCardTable netCards;
  GetNetCardAddrs(netCards);
  FillNetCardSelector(netCards, texts.allNetCard);
  const SearchSettings settings = SettingsFor(options, netCards, texts);

  QueueDispatcher dispatcher;
  SearchRun run(dispatcher);
  run.texts = texts;
  InstallRelayPageHook(run.hooks);

  SearchWindowState state;
  state.table.projFilter = options.filter;
  state.sort.m_SortColumn = options.sortColumn;
  if (!run.Start(state, settings)) {
    std::cerr << "scanvale-cli search: the search could not start\n";
    return kExitAdapter;
  }
  while (run.Running()) dispatcher.RunPending(std::chrono::milliseconds(200));

  // Nothing reached a device: say why and print no list, which would read as an empty site.
  const SearchReport& report = run.LastReport();
  const bool failed = SearchQueryFailed(report);
  for (const auto& note : SearchNotes(report, settings))
    std::cerr << "scanvale-cli search: " << (failed ? "" : "warning: ") << TerminalText(note)
              << "\n";
  if (failed) return kExitAdapter;

  WriteDeviceList(std::cout, options.format, state.table);
  std::cout.flush();
  return std::cout ? kExitOk : kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kTopUsage;
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kTopUsage << "\n" << SearchUsage();
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::cout << VersionLine("scanvale-cli") << std::flush;
    return std::cout ? kExitOk : kExitUsage;
  }
  if (args[0] == "search") return RunSearch({args.begin() + 1, args.end()});
  std::cerr << "scanvale-cli: unknown command '" << args[0] << "'\n" << kTopUsage;
  return kExitUsage;
}
