// `scanvale-cli upgrade`: the window's "Software Upgrade" for the chosen devices.

#include "cli/upload_command.h"

namespace scanvale::cli {

int UpgradeCommand(const Words& args) {
  return RunUploadCommand({"upgrade", UpgradeMode::kFirmware, "Upgrade %d devices?"}, args);
}

}  // namespace scanvale::cli
