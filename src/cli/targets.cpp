/*
 * Decides where a command's devices come from and which of them it acts on. ReadSiteOptions checks
 * the search options and --devices. LoadSite then fills a DeviceTable, either by running the CLI
 * search or by reading a JSON device list from a file or standard input. ReadChoice gathers --mac,
 * --ip and --all, and CheckChoice rejects malformed values before anything is searched.
 * ChooseDevices matches the choice against the grid's MAC and IP cells and reports names that
 * matched no row, and SelectionOf turns the chosen rows into a selection list.
 */
#include "cli/targets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <set>
#include <string_view>

#include "cli/search_run_cli.h"
#include "output/device_list_reader.h"
#include "protocol/grid_sort.h"
#include "support/user_file.h"

namespace scanvale::cli {

namespace {

// The options ParseSearchOptions understands. They are kept apart from --devices so that
// ReadSiteOptions can hand it only their words, and SiteOptionRules adds --devices on top.
const std::vector<OptionRule> kSearchOptionRules = {{"--adapter", true}, {"--delay", true},
                                                    {"--relay", true},   {"--protocol", true},
                                                    {"--filter", true},  {"--sort", true}};

// Goes through unsigned char so that bytes above 127 never reach tolower as negative values.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A whole file or standard input, within the list's size limit.
bool ReadListText(const std::string& path, std::string& text, std::string& error) {
  const FileRead read = path == "-" ? ReadAtMost(STDIN_FILENO, kMaxDeviceListBytes, text)
                                    : ReadRegularFile(path, kMaxDeviceListBytes, text);
  if (read == FileRead::kRead) return true;
  error = read == FileRead::kTooLarge ? path + ": larger than 64 MiB" : FileReadError(path, read);
  return false;
}

// Starts from a cleared table, as a search would, and adds each listed device through the same
// duplicate test a search uses.
int LoadDeviceListFile(const std::string& command, const SiteOptions& site, DeviceTable& table) {
  std::string text, error;
  std::vector<ListedDevice> devices;
  if (!ReadListText(site.devicesFile, text, error) || !ReadDeviceList(text, devices, error)) {
    std::cerr << "scanvale-cli " << command << ": --devices " << error << "\n";
    return kExitUsage;
  }
  table.ClearForSearch();
  table.projFilter = site.search.filter;
  for (const ListedDevice& device : devices) {
    // A duplicate adds no row, so comparing row counts keeps a device's firmware from being
    // written onto another device's row. Rows count from 1, so the new row is DeviceRowCount().
    const int rowsBefore = table.grid.DeviceRowCount();
    if (table.AddFoundDevice(device.record) && table.grid.DeviceRowCount() > rowsBefore)
      table.grid.SetCell(kColFirmware, table.grid.DeviceRowCount(), device.firmware);
  }
  // The list is in the order the search printed; a --sort given here sorts it again.
  if (site.sortGiven) {
    // A fresh sort state that is not reversed, so the earlier order of the list plays no part.
    GridSortState state;
    state.m_SortReverse = false;
    SortGrid(table.grid, site.search.sortColumn, state);
  }
  return kExitOk;
}

// Only checks the length (1 to 23) and the characters (hex digits, ':' and '-'), not how they are
// grouped, so "abc" passes.
bool WellFormedMac(const std::string& mac) {
  if (mac.empty() || mac.size() > 23) return false;
  return std::all_of(mac.begin(), mac.end(),
                     [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '-'; });
}

bool WellFormedAddress(const std::string& ip) {
  in_addr a{};
  return inet_pton(AF_INET, ip.c_str(), &a) == 1;
}

}  // namespace

std::string SiteUsage() {
  return "Where the devices come from (default: a search):\n"
         "  --adapter ADDR|all      search on this adapter, or on every adapter (default all);\n"
         "                          set-network also sends from it, beside --devices too\n"
         "  --relay HOST            ask the relay HOST instead of broadcasting\n"
         "  --protocol udp|tcp|http how to ask the relay (default udp; needs --relay)\n"
         "  --delay short|middle|long\n"
         "                          how long the search waits for answers (default middle)\n"
         "  --filter TEXT           project filter (default ALL)\n"
         "  --sort model|proj|name|ip|port|netmask|mac\n"
         "                          the order of the device list (default model)\n"
         "  --devices FILE          read the devices that 'scanvale-cli search --format json'\n"
         "                          printed instead of searching (- for standard input)\n";
}

std::vector<OptionRule> SiteOptionRules() {
  return Join(kSearchOptionRules, {{"--devices", true}});
}

std::vector<OptionRule> ChoiceOptionRules() {
  return {{"--mac", true}, {"--ip", true}, {"--all", false}};
}

bool ReadSiteOptions(const ParsedOptions& options, SiteOptions& site, std::string& error) {
  // Resets everything first, so values from an earlier call never leak into this one.
  site = SiteOptions{};
  if (!ParseSearchOptions(options.WordsOf(kSearchOptionRules), site.search, error)) return false;
  // Recorded separately because the sort column has a default, which alone cannot tell whether
  // --sort was named.
  site.sortGiven = options.Has("--sort");
  site.devicesFile = options.Last("--devices");
  // An empty value would otherwise read as "search", silently ignoring --devices.
  if (options.Has("--devices") && site.devicesFile.empty()) {
    error = "--devices wants a file name, or - for standard input";
    return false;
  }
  // --adapter stays meaningful beside a list: set-network sends from it.
  if (!site.devicesFile.empty() &&
      (options.Has("--relay") || options.Has("--protocol") || options.Has("--delay"))) {
    error = "--devices reads the devices from a file; it takes no --relay, --protocol or --delay";
    return false;
  }
  return true;
}

// A search failure's status is returned unchanged, and the table is only replaced on success.
int LoadSite(const std::string& command, const SiteOptions& site, DeviceTable& table) {
  if (!site.devicesFile.empty()) return LoadDeviceListFile(command, site, table);
  SearchWindowState state;
  const int status = RunCliSearch(command, site.search, state);
  if (status != kExitOk) return status;
  table = std::move(state.table);
  return kExitOk;
}

Choice ReadChoice(const ParsedOptions& options) {
  Choice choice;
  choice.macs = options.All("--mac");
  choice.ips = options.All("--ip");
  choice.all = options.Has("--all");
  return choice;
}

bool CheckChoice(const Choice& choice, std::string& error) {
  for (const std::string& mac : choice.macs)
    if (!WellFormedMac(mac)) {
      error = "--mac wants a MAC address such as 00:1A:07:00:00:17, not '" + mac + "'";
      return false;
    }
  for (const std::string& ip : choice.ips)
    if (!WellFormedAddress(ip)) {
      error = "--ip wants an IPv4 address, not '" + ip + "'";
      return false;
    }
  return true;
}

// MACs match in any letter case, while IPs must match the cell's text exactly. For example, --mac
// 00:1A:07:00:00:17 matches a cell showing 00:1a:07:00:00:17. Each row is pushed at most once,
// even when both its MAC and its IP are named.
ChosenDevices ChooseDevices(const DeviceTable& table, const Choice& choice) {
  std::set<std::string> macs, ips;
  for (const std::string& mac : choice.macs) macs.insert(Lower(mac));
  ips.insert(choice.ips.begin(), choice.ips.end());
  std::set<std::string> seenMacs, seenIps;
  ChosenDevices chosen;
  for (int row = 1; row <= table.grid.DeviceRowCount(); ++row) {
    const std::string mac = Lower(table.grid.Cell(kColMac, row));
    const std::string& ip = table.grid.Cell(kColIp, row);
    const bool named = macs.count(mac) || ips.count(ip);
    // Seen names are tracked even under --all, so misspelled names are still reported as not
    // found.
    if (macs.count(mac)) seenMacs.insert(mac);
    if (ips.count(ip)) seenIps.insert(ip);
    if (choice.all || named) chosen.rows.push_back(row);
  }
  // notFound keeps the spelling and order the user gave, and a name given twice that matches
  // nothing is listed twice.
  for (const std::string& mac : choice.macs)
    if (!seenMacs.count(Lower(mac))) chosen.notFound.push_back(mac);
  for (const std::string& ip : choice.ips)
    if (!seenIps.count(ip)) chosen.notFound.push_back(ip);
  return chosen;
}

std::vector<tRowSelected> SelectionOf(const std::vector<int>& rows) {
  std::vector<tRowSelected> selection;
  selection.reserve(rows.size());
  for (const int row : rows) selection.push_back({0, row});
  return selection;
}

}  // namespace scanvale::cli
