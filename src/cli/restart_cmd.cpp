// `scanvale-cli restart`: the popup's "Restart Device" for the chosen devices. A recorder
// whose project is exactly "DVR" or "NVR" is restarted through its Digest login, as from the
// window.

#include "cli/device_command.h"
#include "cli/reset_command.h"

namespace scanvale::cli {

namespace {

std::string Usage() {
  std::string text =
      "usage: scanvale-cli restart --mac MAC|--ip ADDR|--all [options]\n"
      "\n"
      "Restarts each chosen device. Results: \"Reboot OK\", \"Unauthorized\",\n"
      "\"Send Command\" (the device did not confirm), \"Reboot failed\".\n"
      "On a terminal the command asks for confirmation first.\n"
      "\n";
  text += CommonDeviceUsage(/*everyDeviceByDefault=*/false, /*confirms=*/true);
  return text;
}

}  // namespace

int RestartCommand(const Words& args) {
  return RunResetCommand(
      ResetCommand::kRestart,
      {"restart", Usage(), "Restart %d devices?", "Reboot OK", Msg::RebootAfterRestart}, args);
}

}  // namespace scanvale::cli
