// `scanvale-cli default`: the popup's "Factory Default" for the chosen devices.

#include "cli/device_command.h"
#include "cli/reset_command.h"

namespace scanvale::cli {

namespace {

// Confirmation is passed to CommonDeviceUsage, so --yes is listed, matching the non-empty
// confirmation question below.
std::string Usage() {
  std::string text =
      "usage: scanvale-cli default --mac MAC|--ip ADDR|--all [options]\n"
      "\n"
      "Resets each chosen device to its factory defaults. Results: \"Default OK\",\n"
      "\"Unauthorized\", \"Send Command\" (the device did not confirm).\n"
      "On a terminal the command asks for confirmation first.\n"
      "\n";
  text += CommonDeviceUsage(/*everyDeviceByDefault=*/false, /*confirms=*/true);
  return text;
}

}  // namespace

int DefaultCommand(const Words& args) {
  // PrepareDeviceCommand replaces "%d" in the question with the chosen count. A result counts as
  // success only when it is exactly "Default OK".
  return RunResetCommand(ResetCommand::kFactoryDefault,
                         {"default", Usage(), "Reset %d devices to factory defaults?",
                          "Default OK", Msg::RebootAfterFactoryDefault},
                         args);
}

}  // namespace scanvale::cli
