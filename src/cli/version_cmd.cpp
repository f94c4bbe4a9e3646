// `scanvale-cli version`: "Get FW Ver." for the chosen devices (every device when none is
// named), printed as soon as the last job has ended.

#include <algorithm>

#include "cli/device_command.h"
#include "maintenance/fw_version_command.h"

namespace scanvale::cli {

namespace {

std::string Usage() {
  return "usage: scanvale-cli version [options]\n"
         "\n"
         "Asks each chosen device for its firmware version, all at once, and prints each\n"
         "answer: the version text, \"Unauthorized\" or \"unknown\" (no usable answer).\n"
         "\n" +
         CommonDeviceUsage(/*everyDeviceByDefault=*/true, /*confirms=*/false);
}

// A device ends its version with a line break, which the grid never shows.
std::string ShownVersion(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

bool IsVersion(const std::string& result) {
  return !result.empty() && result != "Unauthorized" && result != "unknown";
}

}  // namespace

int VersionCommand(const Words& args) {
  DeviceCommandDefinition definition{"version", Usage(), {}, true, "", {}};
  DeviceCommandSetup setup;
  if (const int status = PrepareDeviceCommand(definition, args, setup); status >= 0) return status;

  std::vector<tGridTarget> targets;
  for (const tGridTarget& t : FWVerTargets(setup.table.grid))
    if (std::find(setup.chosen.rows.begin(), setup.chosen.rows.end(), t.row) !=
        setup.chosen.rows.end())
      targets.push_back(t);

  for (const tJobOutcome& outcome :
       RunCoordinator("version", setup.credentials, static_cast<int>(targets.size()),
                      [&](const tCommandRun& run) { RunGetFWVer(targets, run); }))
    WriteFWVerOutcome(setup.table.grid, outcome);

  std::vector<DeviceResult> results;
  for (const int row : setup.chosen.rows) {
    DeviceResult r = ResultRowFor(setup.table, row);
    r.result = ShownVersion(setup.table.grid.Cell(kColFirmware, row));
    r.ok = IsVersion(r.result);
    results.push_back(std::move(r));
  }
  return FinishDeviceCommand(setup, std::move(results));
}

}  // namespace scanvale::cli
