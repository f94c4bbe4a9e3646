// What `upgrade` and `config-upload` share: the upgrade dialog's run from a terminal, over
// the same core: the devices as the dialog takes them, the workers in batches of at most
// seven, each device's outcome as the window shows it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "cli/upload_command.h"

#include "cli/device_command.h"
#include "cli/upload_run.h"
#include "language/language.h"
#include "maintenance/upgrade_devices.h"
#include "maintenance/upgrade_file_choice.h"

namespace scanvale::cli {

namespace {

// A chosen row whose device no upload reaches (only UPnP found it): the dialog leaves it
// out of the run, so nothing is sent to it.
constexpr const char* kNotUploadable = "skipped: no MAC address";
constexpr const char* kNoOutcome = "no result";

std::string Usage(const UploadCommandText& c) {
  const bool firmware = c.mode == UpgradeMode::kFirmware;
  std::string text = std::string("usage: scanvale-cli ") + c.name +
                     " --mac MAC|--ip ADDR|--all --file PATH [options]\n\n";
  text += firmware
              ? "Uploads a firmware file to each chosen device, as the window's \"Software\n"
                "Upgrade\" does: each device is checked first, then takes the file by the way\n"
                "its platform and firmware call for. module.bin, switch.bin and main.bin go\n"
                "only to firmware with the P/T/Z mark.\n"
              : "Uploads a configuration file to each chosen device, as the window's \"Config\n"
                "File Upload\" does. The file's name must contain \"config_file\".\n";
  text +=
      "At most seven devices are served at a time; the next seven start once all of the\n"
      "previous ones have ended. On a terminal the command asks for confirmation first.\n"
      "\n"
      "  --file PATH             the file to upload (required); the device is told its\n"
      "                          name without the folder\n"
      "\n"
      "Results: \"Upload finished!\" (success), \"Upload failed!\", \"Login failed!\",\n"
      "\"FW is too old.\" (module.bin, switch.bin or main.bin to firmware without PTZ).\n"
      "After a successful upload the window's reboot notice goes to standard error.\n"
      "\n";
  return text + CommonDeviceUsage(/*everyDeviceByDefault=*/false, /*confirms=*/true);
}

std::string FileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The dialog's refusals before a run, and a file that cannot be read (which the file
// dialog would not have offered): all before the search, so a typo costs nothing.
bool CheckFile(UpgradeMode mode, const ParsedOptions& options, std::string& error) {
  const std::string path = options.Last("--file");
  if (path.empty()) {
    error = Messages().Text(Msg::NoFileSelected);
    return false;
  }
  if (mode == UpgradeMode::kConfig && !IsConfigFileName(FileNameOf(path))) {
    error = Messages().Text(Msg::FileError) + " " + FileNameOf(path) +
            ": the name must contain \"config_file\"";
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) error = path + ": not a regular file";
  return regular;
}

// The run's devices as the dialog takes them: with several chosen rows every device those
// rows show, in device-table order; with one, that row's device.
struct PlannedRun {
  std::vector<tUpgradeDevice> devices;
  bool multi = false;
};

PlannedRun PlanRun(const DeviceTable& table, const std::vector<int>& rows) {
  PlannedRun plan;
  plan.multi = rows.size() > 1;
  if (plan.multi) {
    plan.devices = UpgradeDevices(table, SelectionOf(rows));
  } else if (rows.size() == 1) {
    const tMultiSelectInfo device = SingleSelectInfo(table, rows.front());
    if (!device.ip.empty()) plan.devices.push_back({device, rows.front()});
  }
  return plan;
}

std::string Question(const UploadCommandText& c, std::size_t devices) {
  std::string question = c.question;
  question.replace(question.find("%d"), 2, std::to_string(devices));
  return question;
}

// A row's result. A row serves one device, unless the table holds its device twice: then
// the row fails when either upload failed.
DeviceResult ResultOfRow(const DeviceTable& table, int row, const PlannedRun& plan,
                         const UploadReport& report) {
  DeviceResult result = ResultRowFor(table, row);
  bool inRun = false;
  std::optional<UploadOutcome> outcome;
  for (std::size_t d = 0; d < plan.devices.size(); ++d) {
    if (plan.devices[d].row != row) continue;
    inRun = true;
    const UploadOutcome& o = report.outcomes[d];
    if (o.text.empty()) continue;
    if (!outcome || (outcome->finished && !o.finished)) outcome = o;
  }
  result.result = outcome ? outcome->text : inRun ? kNoOutcome : kNotUploadable;
  result.ok = outcome && outcome->finished;
  return result;
}

}  // namespace

int RunUploadCommand(const UploadCommandText& c, const Words& args) {
  DeviceCommandDefinition definition{
      c.name,
      Usage(c),
      {{"--file", true}, {"--yes", false}},
      false,
      {},
      [mode = c.mode](const ParsedOptions& options, std::string& error) {
        return CheckFile(mode, options, error);
      }};
  DeviceCommandSetup setup;
  if (const int status = PrepareDeviceCommand(definition, args, setup); status >= 0) return status;

  const PlannedRun plan = PlanRun(setup.table, setup.chosen.rows);
  UploadReport report;
  if (!plan.devices.empty()) {
    // The question counts the devices of the run, as the dialog's does.
    if (!Confirm(Question(c, plan.devices.size()), setup.options.Has("--yes"))) {
      Notice(c.name, "nothing was sent");
      return kExitUsage;
    }
    UploadRequest request;
    request.mode = c.mode;
    request.filePath = setup.options.Last("--file");
    request.fileName = FileNameOf(request.filePath);
    request.user = setup.credentials.user;
    request.password = setup.credentials.password;
    std::vector<tMultiSelectInfo> devices;
    for (const tUpgradeDevice& d : plan.devices) devices.push_back(d.info);
    {
      ProgressLine progress(static_cast<int>(devices.size()));
      report = RunUploads(request, devices, plan.multi, [&](int done) { progress.Done(done); });
    }
    for (const std::string& notice : report.notices) Notice(c.name, notice);
    if (report.uploaded) Notice(c.name, Messages().Text(Msg::RebootAfterUpgrade));
  }
  std::vector<DeviceResult> results;
  for (const int row : setup.chosen.rows)
    results.push_back(ResultOfRow(setup.table, row, plan, report));
  return FinishDeviceCommand(setup, std::move(results));
}

}  // namespace scanvale::cli
