#pragma once
// What every command that acts on devices does before and after its own work: read its
// words, find the site, choose the devices, take the credentials, ask for confirmation; then
// print one result per device in the order of the device list and give the exit status.
//
//   DeviceCommandSetup setup;
//   if (const int status = PrepareDeviceCommand(definition, args, setup); status >= 0) return
//   status; std::vector<DeviceResult> results = ...one per setup.chosen.rows...; return
//   FinishDeviceCommand(setup, std::move(results));

#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/credentials.h"
#include "cli/results.h"
#include "cli/targets.h"
#include "maintenance/command_run.h"
#include "maintenance/coordinator.h"

namespace scanvale::cli {

struct DeviceCommandDefinition {
  std::string name;                      // "restart"
  std::string usage;                     // the --help text
  std::vector<OptionRule> extraOptions;  // the command's own options
  bool everyDeviceByDefault = false;     // without --mac/--ip/--all: every device (version)
  std::string confirmQuestion;           // "%d" is the device count; empty: never asks
  // Checks the command's own options before anything else happens; false with `error`.
  std::function<bool(const ParsedOptions&, std::string& error)> checkOptions;
};

struct DeviceCommandSetup {
  ParsedOptions options;
  OutputFormat format = OutputFormat::kTable;
  Credentials credentials;
  DeviceTable table;
  ChosenDevices chosen;
};

// Returns -1 when the command goes on, else the exit status to end with (after --help, a
// bad argument, a site that could not be searched or read, a "no" to the confirmation).
int PrepareDeviceCommand(const DeviceCommandDefinition& definition, const Words& args,
                         DeviceCommandSetup& setup);

// The usage lines every device command shares (site, choice, credentials, output, exit).
std::string CommonDeviceUsage(bool everyDeviceByDefault, bool confirms);

// Appends a "not found" result per named device that no row has, writes the results and
// returns the exit status.
int FinishDeviceCommand(const DeviceCommandSetup& setup, std::vector<DeviceResult> results);

// Runs `coordinator` (a core coordinator body over `run`) on a thread of its own while this
// thread takes the outcomes in as each job ends, counting them on the progress line. Job
// message boxes become notices on stderr. Returns the outcomes in the order they ended.
std::vector<tJobOutcome> RunCoordinator(const std::string& command, const Credentials& credentials,
                                        int jobs,
                                        const std::function<void(const tCommandRun&)>& coordinator);

}  // namespace scanvale::cli
