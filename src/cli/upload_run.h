#pragma once
// An upgrade or configuration upload run from a terminal: the window's CUpgradeRun, its
// workers started by the window's CBatchStarter (batches of at most seven, the next batch
// once the previous one has ended), each device's outcome collected instead of shown.

#include <functional>
#include <string>
#include <vector>

#include "maintenance/upgrade_run.h"

namespace scanvale::cli {

struct UploadRequest {
  UpgradeMode mode = UpgradeMode::kFirmware;
  std::string filePath;
  std::string fileName;  // what the device is told: the file's name without folder
  std::string user;
  std::string password;
};

struct UploadOutcome {
  std::string text;       // what the window shows for the device
  bool finished = false;  // "Upload finished!"
};

struct UploadReport {
  std::vector<UploadOutcome> outcomes;  // parallel to the run's devices
  // The exchanges' own message boxes (an invalid file, an upload that expired), in order.
  std::vector<std::string> notices;
  bool uploaded = false;  // some upload succeeded: the reboot notice is due
};

// Runs the upload to `devices` as the dialog runs it: `multi` as the dialog's m_IsMulti
// (several rows chosen), so one device reports through a message box and several through
// the status list. `onDone` hears how many workers have ended, on this thread.
UploadReport RunUploads(const UploadRequest& request, const std::vector<tMultiSelectInfo>& devices,
                        bool multi, const std::function<void(int)>& onDone);

}  // namespace scanvale::cli
