// `scanvale-cli restart` and `scanvale-cli default`: the popup's "Restart Device" and
// "Factory Default" for the chosen devices. A recorder whose project is exactly "DVR" or
// "NVR" is restarted through its Digest login, as from the window.

#include "cli/device_command.h"
#include "language/messages.h"
#include "maintenance/restart_command.h"

namespace scanvale::cli {

namespace {

// Only the restart text lists "Reboot failed" among its results. Passing confirms=true makes the
// shared option text describe the confirmation that the question in RunResetCommand asks for.
std::string Usage(ResetCommand command) {
  const bool restart = command == ResetCommand::kRestart;
  return std::string("usage: scanvale-cli ") + (restart ? "restart" : "default") +
         " --mac MAC|--ip ADDR|--all [options]\n"
         "\n" +
         (restart ? "Restarts each chosen device. Results: \"Reboot OK\", \"Unauthorized\",\n"
                    "\"Send Command\" (the device did not confirm), \"Reboot failed\".\n"
                  : "Resets each chosen device to its factory defaults. Results: \"Default OK\",\n"
                    "\"Unauthorized\", \"Send Command\" (the device did not confirm).\n") +
         "On a terminal the command asks for confirmation first.\n"
         "\n" +
         CommonDeviceUsage(/*everyDeviceByDefault=*/false, /*confirms=*/true);
}

int RunResetCommand(ResetCommand command, const Words& args) {
  const bool restart = command == ResetCommand::kRestart;
  const std::string name = restart ? "restart" : "default";
  // The question's %d is filled with the number of chosen devices. Restart and default share this
  // one body and differ only in these texts, the warning message and the success text.
  DeviceCommandSpec spec{name, Usage(command), {}, false,
                         restart ? "Restart %d devices?" : "Reset %d devices to factory defaults?",
                         {}};
  DeviceCommandSetup setup;
  // A status of zero or more ends the command right away with that status. A negative status means
  // the setup has been filled and the devices may be reset.
  if (const int status = PrepareDeviceCommand(spec, args, setup); status >= 0) return status;

  // The window's warning before it asks for the sign-in.
  const MessageTexts english;
  Notice(name, english.Text(restart ? Msg::RebootAfterRestart : Msg::RebootAfterFactoryDefault));

  const std::vector<tGridTarget> targets =
      ResetTargets(setup.table, SelectionOf(setup.chosen.rows));
  // RunCoordinator runs RunReset over the targets with the setup's credentials. Each outcome it
  // yields is written into the grid rows of the chosen devices, which is where the result loop
  // below reads it back.
  for (const tJobOutcome& outcome :
       RunCoordinator(name, setup.credentials, static_cast<int>(targets.size()),
                      [&](const tCommandRun& run) { RunReset(command, targets, run); }))
    WriteResetOutcome(setup.table.grid, setup.chosen.rows, outcome);

  const std::string success = restart ? "Reboot OK" : "Default OK";
  std::vector<DeviceResult> results;
  for (const int row : setup.chosen.rows) {
    DeviceResult r = ResultRowFor(setup.table, row);
    // A chosen row whose firmware cell is still empty after the run is reported as "not in the
    // device table".
    r.result = setup.table.grid.Cell(kColFirmware, row);
    if (r.result.empty()) r.result = "not in the device table";
    // Only the exact success text counts as ok. For restart, "Reboot OK" is ok, while
    // "Unauthorized", "Send Command" and "Reboot failed" are failures that set the exit status.
    r.ok = r.result == success;
    results.push_back(std::move(r));
  }
  return FinishDeviceCommand(setup, std::move(results));
}

}  // namespace

// Both public entry points only pick the ResetCommand value; everything else happens in
// RunResetCommand.
int RestartCommand(const Words& args) { return RunResetCommand(ResetCommand::kRestart, args); }
int DefaultCommand(const Words& args) { return RunResetCommand(ResetCommand::kFactoryDefault, args); }

}  // namespace scanvale::cli
