#pragma once
// The words of `scanvale-cli set-network`: which of its three forms, the site, the devices
// and the new values. No sockets here, so the argument rules are tested as plain data.

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/targets.h"
#include "output/table_writers.h"

namespace scanvale::cli {

enum class SetNetworkForm {
  kOneDevice,  // --mac MAC with --ip --netmask --gateway --dns, or with --dhcp
  kPlan,       // --plan FILE.csv
  kAssign,     // --assign START over --mac MAC... or --all
};

struct SetNetworkArgs {
  ParsedOptions options;
  bool help = false;
  SetNetworkForm form = SetNetworkForm::kOneDevice;
  OutputFormat format = OutputFormat::kTable;
  SiteOptions site;
  std::vector<std::string> macs;  // the one device's, or the devices to assign to
  bool all = false;
  bool dhcp = false;
  std::string ip, netmask, gateway, dns;  // new values, never selectors
  std::string planPath;
  std::string assignStart;
  bool dryRun = false;
  bool yes = false;
};

// False with `error` for words the command does not accept; `help` set without further checks.
bool ParseSetNetworkArgs(const Words& args, SetNetworkArgs& out, std::string& error);

std::string SetNetworkUsage();

}  // namespace scanvale::cli
