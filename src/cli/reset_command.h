#pragma once
// What `restart` and `default` share: the popup's "Restart Device" and "Factory Default" run
// over the chosen devices, with the window's warning first and its result texts.

#include <string>

#include "cli/commands.h"
#include "language/messages.h"
#include "maintenance/restart_command.h"

namespace scanvale::cli {

struct ResetCommandText {
  const char* name;      // "restart"
  std::string usage;     // the command's --help text
  const char* question;  // "%d" is the number of devices
  const char* success;   // the result text of a device that did it
  Msg warning;           // the window's warning before the sign-in
};

int RunResetCommand(ResetCommand command, const ResetCommandText& text, const Words& args);

}  // namespace scanvale::cli
