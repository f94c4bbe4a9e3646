#pragma once
// The commands of scanvale-cli; each takes the words after its name and returns the exit
// status. scanvale_cli.cpp only dispatches.

#include <string>
#include <vector>

namespace scanvale::cli {

using Words = std::vector<std::string>;

int SearchCommand(const Words& args);
int VersionCommand(const Words& args);
int RestartCommand(const Words& args);
int DefaultCommand(const Words& args);
int ApiCommand(const Words& args);
int UpgradeCommand(const Words& args);
int ConfigUploadCommand(const Words& args);
int SetNetworkCommand(const Words& args);

}  // namespace scanvale::cli
