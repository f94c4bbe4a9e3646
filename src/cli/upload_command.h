#pragma once
// What `upgrade` and `config-upload` share: the upgrade dialog's run over the chosen devices.

#include "cli/commands.h"
#include "maintenance/upgrade_types.h"

namespace scanvale::cli {

struct UploadCommandText {
  const char* name;
  UpgradeMode mode;
  const char* question;  // "%d" is the number of devices
};

int RunUploadCommand(const UploadCommandText& text, const Words& args);

}  // namespace scanvale::cli
