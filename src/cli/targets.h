#pragma once
// TARGETS: where a command's devices come from (a search with the search's options, or the
// JSON list that `scanvale-cli search --format json` printed) and which of them it acts on
// (--mac, --ip, --all).

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "discovery/search_command.h"
#include "protocol/device_table.h"

namespace scanvale::cli {

// --adapter --delay --relay --protocol --filter --sort --devices
std::vector<OptionRule> SiteOptionRules();
// --mac --ip --all
std::vector<OptionRule> ChoiceOptionRules();

// The --help lines of the site options, under their heading.
std::string SiteUsage();

struct SiteOptions {
  SearchCommandOptions search;
  std::string devicesFile;  // "-" for standard input; empty: search
  bool sortGiven = false;   // --sort named: a list read from a file is sorted again
};

// Reads the site options of `options`. False with `error` for a bad one.
bool ReadSiteOptions(const ParsedOptions& options, SiteOptions& site, std::string& error);

// Fills `table` (records and grid, sorted as the search sorts) from a search or from the
// device list file. Warnings go to stderr, prefixed "scanvale-cli COMMAND: ". Returns
// kExitOk, kExitAdapter (the search could not ask any device) or kExitUsage (the file could
// not be read or is not a device list).
int LoadSite(const std::string& command, const SiteOptions& site, DeviceTable& table);

struct Choice {
  std::vector<std::string> macs;  // as named
  std::vector<std::string> ips;
  bool all = false;
  bool Empty() const { return macs.empty() && ips.empty() && !all; }
};

Choice ReadChoice(const ParsedOptions& options);
// A MAC or address that is not well formed: false with `error`.
bool CheckChoice(const Choice& choice, std::string& error);

struct ChosenDevices {
  std::vector<int> rows;               // grid rows, in grid order, each once
  std::vector<std::string> notFound;   // named MACs and addresses that no row shows, as named
};

// The rows whose MAC cell (any letter case) or IP cell is named; every row for `all`.
ChosenDevices ChooseDevices(const DeviceTable& table, const Choice& choice);

// A selection list over `rows`, as the window's m_SelectedRows would hold it.
std::vector<tRowSelected> SelectionOf(const std::vector<int>& rows);

}  // namespace scanvale::cli
