#pragma once
// `scanvale-cli search`: its options. The command itself (in src/cli) runs the same SearchRun
// as the window and prints with output/device_list_writers.h; what is here needs no sockets.

#include <string>
#include <vector>

#include "discovery/search_run.h"
#include "output/table_writers.h"

namespace scanvale {

struct SearchCommandOptions {
  bool help = false;
  bool allAdapters = true;
  std::string adapter;         // the one adapter's address when !allAdapters
  std::string relay;           // empty: Local Broadcast
  std::string protocol = "udp";
  std::string delay = "middle";
  std::string filter = "ALL";
  int sortColumn = 0;
  OutputFormat format = OutputFormat::kTable;
};

// Parses the words after "search". False with `error` set for anything it does not accept.
bool ParseSearchOptions(const std::vector<std::string>& args, SearchCommandOptions& options,
                        std::string& error);

const char* SearchUsage();

// A relay asked over UDP from the all-adapters mode is never asked: that mode broadcasts.
// So with a UDP relay and no adapter named (or "all"), the query goes out from the adapter
// whose subnet holds the relay. False with `error` when no adapter's subnet holds it.
bool ChooseRelayAdapter(SearchCommandOptions& options, const std::vector<AdapterFacts>& adapters,
                        std::string& error);

// The run's settings for these options over the given adapter table.
SearchSettings SettingsFor(const SearchCommandOptions& options, const NetCardTable& netCards,
                           const SearchTexts& texts);

}  // namespace scanvale
