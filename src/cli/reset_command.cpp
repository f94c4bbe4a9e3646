/*
 * Runs restart or factory default over the chosen devices, with the command's name, usage,
 * question, success text and warning supplied by the caller in ResetCommandText. The order is
 * prepare, warn, run RunReset through the coordinator, write each outcome into the grid, then read
 * every chosen row's firmware cell back. A device counts as ok only when that cell equals
 * text.success exactly.
 */
#include "cli/reset_command.h"

#include "cli/device_command.h"

namespace scanvale::cli {

int RunResetCommand(ResetCommand command, const ResetCommandText& text, const Words& args) {
  DeviceCommandDefinition definition{text.name, text.usage, {}, false, text.question, {}};
  DeviceCommandSetup setup;
  // A status of zero or more ends the command with that status; a negative one lets it go on.
  if (const int status = PrepareDeviceCommand(definition, args, setup); status >= 0) return status;

  const MessageTexts english;
  Notice(text.name, english.Text(text.warning));

  const std::vector<tGridTarget> targets =
      ResetTargets(setup.table, SelectionOf(setup.chosen.rows));
  for (const tJobOutcome& outcome :
       RunCoordinator(text.name, setup.credentials, static_cast<int>(targets.size()),
                      [&](const tCommandRun& run) { RunReset(command, targets, run); }))
    WriteResetOutcome(setup.table.grid, setup.chosen.rows, outcome);

  std::vector<DeviceResult> results;
  for (const int row : setup.chosen.rows) {
    DeviceResult r = ResultRowFor(setup.table, row);
    r.result = setup.table.grid.Cell(kColFirmware, row);
    if (r.result.empty()) r.result = "not in the device table";
    r.ok = r.result == text.success;
    results.push_back(std::move(r));
  }
  return FinishDeviceCommand(setup, std::move(results));
}

}  // namespace scanvale::cli
