#include "cli/upload_run.h"

#include <chrono>

#include "language/language.h"
#include "maintenance/batch_starter.h"
#include "support/dispatcher.h"

namespace scanvale::cli {

namespace {

// The boxes a run raises, kept in order instead of shown. With one device the outcome comes
// as the run's last box; every box before it is the exchange's own.
class RecordingPrompter final : public ExchangePrompter {
 public:
  void ShowMessage(const ExchangeMessage& message) override { shown.push_back(message.Text()); }
  std::vector<std::string> shown;
};

constexpr std::chrono::milliseconds kDrainWait{20};

int WorkersEnded(const std::vector<SuspendedWorker*>& workers) {
  int ended = 0;
  for (const SuspendedWorker* worker : workers) ended += worker->Finished() ? 1 : 0;
  return ended;
}

bool IsFinishedText(const std::string& text) {
  return text == Messages().Text(Msg::UploadFinished);
}

// One device's outcome comes as a message box; a terminal gets the status list's texts for
// every run, so that a script reads the same words whatever the number of devices.
std::string AsStatusText(const std::string& boxText) {
  return boxText == Messages().Text(Msg::FwTooOldForModule) ? kTooOldStatus : boxText;
}

// The progress window's timer, without the second between ticks: the batches still start
// one after the other, each once the one before has ended. The queue is drained between
// ticks, so a worker whose outcome box is waiting to be "shown" goes on at once.
void StartInBatches(CUpgradeRun& run, QueueDispatcher& dispatcher,
                    const std::function<void(int)>& onDone) {
  const std::vector<SuspendedWorker*> workers = run.Workers();
  CBatchStarter starter(workers);
  int reported = -1;
  for (;;) {
    const BatchTick tick = starter.Tick();
    dispatcher.RunPending(kDrainWait);
    if (const int ended = WorkersEnded(workers); ended != reported && onDone) {
      reported = ended;
      onDone(ended);
    }
    if (tick == BatchTick::kAllEnded) return;
  }
}

}  // namespace

UploadReport RunUploads(const UploadRequest& request, const std::vector<tMultiSelectInfo>& devices,
                        bool multi, const std::function<void(int)>& onDone) {
  QueueDispatcher dispatcher;
  RecordingPrompter prompter;
  UploadReport report;
  report.outcomes.resize(devices.size());

  tUpgradeSettings settings;
  settings.mode = request.mode;
  settings.filePath = request.filePath;
  settings.fileName = request.fileName;
  settings.user = request.user;
  settings.password = request.password;
  settings.prompts = {&dispatcher, &prompter};
  // Each device's own outcome; a refused login is not copied to other devices that share
  // its address, as the status list does, so a device never shows another's failure.
  settings.showStatus = [&report](const tUpgradeStatus& status) {
    if (status.index < 0 || status.index >= static_cast<int>(report.outcomes.size())) return;
    report.outcomes[static_cast<std::size_t>(status.index)] = {status.text,
                                                               IsFinishedText(status.text)};
  };
  {
    CUpgradeRun run(std::move(settings), devices, multi);
    StartInBatches(run, dispatcher, onDone);
    report.uploaded = run.Uploaded();
  }
  dispatcher.RunPending();  // statuses posted by the last workers

  std::vector<std::string> boxes = prompter.shown;
  if (!multi && !devices.empty() && !boxes.empty()) {
    report.outcomes.front() = {AsStatusText(boxes.back()), IsFinishedText(boxes.back())};
    boxes.pop_back();
  }
  report.notices = std::move(boxes);
  return report;
}

}  // namespace scanvale::cli
