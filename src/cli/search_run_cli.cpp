/*
 * Runs the window's search from a terminal. It picks the relay adapter, builds the search settings
 * from the options and the adapter table, starts a SearchRun on a QueueDispatcher, and pumps that
 * dispatcher on the calling thread until the run stops. The run's last report then decides between
 * success and kExitAdapter, and its notes go to stderr under the command's prefix.
 */
#include "cli/search_run_cli.h"

#include <chrono>
#include <iostream>

#include "cli/command_line.h"
#include "discovery/discovery_hooks.h"
#include "output/text_escape.h"
#include "protocol/net_adapters.h"
#include "support/dispatcher.h"

namespace scanvale::cli {

NetCardTable CliNetCards(const SearchTexts& texts) {
  NetCardTable netCards;
  GetNetCardAddrs(netCards);
  FillNetCardSelector(netCards, texts.allNetCard);
  return netCards;
}

int RunCliSearch(const std::string& command, SearchCommandOptions options,
                 SearchWindowState& state) {
  const std::string prefix = "scanvale-cli " + command + ": ";
  std::vector<AdapterFacts> adapters;
  int adapterError = 0;
  ReadPlatformAdapters(adapters, adapterError);
  std::string error;
  // A relay that no adapter's subnet holds is refused as a usage error before anything is sent.
  if (!ChooseRelayAdapter(options, adapters, error)) {
    std::cerr << prefix << error << "\n";
    return kExitUsage;
  }

  const SearchTexts texts;
  const SearchSettings settings = SettingsFor(options, CliNetCards(texts), texts);
  QueueDispatcher dispatcher;
  SearchRun run(dispatcher);
  run.texts = texts;
  InstallRelayPageHook(run.hooks);

  // The project filter and sort column are set before Start, so the run fills and orders the table
  // with them.
  state.table.projFilter = options.filter;
  state.sort.m_SortColumn = options.sortColumn;
  if (!run.Start(state, settings)) {
    std::cerr << prefix << "the search could not start\n";
    return kExitAdapter;
  }
  while (run.Running()) dispatcher.RunPending(std::chrono::milliseconds(200));

  // Nothing reached a device: say why; an empty list would read as an empty site.
  const SearchReport& report = run.LastReport();
  const bool failed = SearchQueryFailed(report);
  for (const auto& note : SearchNotes(report, settings))
    std::cerr << prefix << (failed ? "" : "warning: ") << TerminalText(note) << "\n";
  return failed ? kExitAdapter : kExitOk;
}

}  // namespace scanvale::cli
