// `scanvale-cli config-upload`: the window's "Config File Upload" for the chosen devices.

#include "cli/upload_command.h"

namespace scanvale::cli {

int ConfigUploadCommand(const Words& args) {
  return RunUploadCommand(
      {"config-upload", UpgradeMode::kConfig, "Upload the configuration to %d devices?"}, args);
}

}  // namespace scanvale::cli
