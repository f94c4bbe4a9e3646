/*
 * Holds the steps every device command shares. ReadCommandOptions builds the full option list and
 * checks the options; PrepareDeviceCommand then takes the credentials, loads the site, chooses the
 * rows and asks for confirmation, returning -1 when the command should go on. The command does its
 * own work, often through RunCoordinator, which runs a coordinator body on a worker thread while
 * the calling thread serves a QueueDispatcher queue for outcomes and notices. FinishDeviceCommand
 * then appends not-found results, prints everything in the chosen format and gives the exit
 * status.
 */
#include "cli/device_command.h"

#include <atomic>
#include <exception>
#include <iostream>
#include <thread>

#include "maintenance/exchange_prompter.h"
#include "support/dispatcher.h"

namespace scanvale::cli {

namespace {

// A coordinator's own pause between passes. The window's 200 ms keep its grid calm; a
// terminal has no grid, and the results print once the last job is seen done, so the
// pause is what the user waits beyond the slowest device. A pass over a few hundred done
// flags costs microseconds.
constexpr std::chrono::milliseconds kCliPoll{2};

// An exchange's message box, shown on a terminal as a line on stderr; nobody has to close it.
class StderrPrompter final : public ExchangePrompter {
 public:
  // Every message is printed as a notice under the command's name.
  explicit StderrPrompter(std::string command) : command_(std::move(command)) {}
  void ShowMessage(const ExchangeMessage& message) override { Notice(command_, message.Text()); }

 private:
  std::string command_;
};

// Only the first occurrence is replaced. "Reset %d devices to factory defaults?" with 3 rows gives
// "Reset 3 devices to factory defaults?".
std::string Replace(std::string text, const std::string& mark, const std::string& value) {
  if (const auto at = text.find(mark); at != std::string::npos)
    text.replace(at, mark.size(), value);
  return text;
}

int ReadCommandOptions(const DeviceCommandDefinition& definition, const Words& args,
                       DeviceCommandSetup& setup, SiteOptions& site, Choice& choice) {
  // --yes is added only when the definition asks a confirmation question, so for commands without
  // one it is an unknown option.
  const std::vector<OptionRule> rules =
      Join(Join(Join(Join(CommonOptionRules(), SiteOptionRules()), ChoiceOptionRules()),
                CredentialOptionRules()),
           Join(definition.extraOptions, definition.confirmQuestion.empty()
                                             ? std::vector<OptionRule>{}
                                             : std::vector<OptionRule>{{"--yes", false}}));
  std::string error;
  if (!ParseOptions(args, rules, setup.options, error)) return UsageError(definition.name, error);
  // --help is answered before the format, site and device checks, so it works without naming any
  // devices.
  if (setup.options.Has("--help")) {
    std::cout << definition.usage;
    return kExitOk;
  }
  if (setup.options.Has("--format") &&
      !ParseOutputFormat(setup.options.Last("--format"), setup.format))
    return UsageError(definition.name, "--format wants table, csv or json, not '" +
                                           setup.options.Last("--format") + "'");
  if (!ReadSiteOptions(setup.options, site, error)) return UsageError(definition.name, error);
  choice = ReadChoice(setup.options);
  if (!CheckChoice(choice, error)) return UsageError(definition.name, error);
  // A command that needs named devices is refused here; for the others an empty choice becomes
  // --all.
  if (choice.Empty() && !definition.everyDeviceByDefault)
    return UsageError(definition.name, "name the devices to act on with --mac, --ip or --all");
  if (choice.Empty()) choice.all = true;
  // The command's own check runs last, after every shared option has passed.
  if (definition.checkOptions && !definition.checkOptions(setup.options, error))
    return UsageError(definition.name, error);
  // -1 tells the caller to go on; any value of 0 or more is an exit status.
  return -1;
}

}  // namespace

std::string CommonDeviceUsage(bool everyDeviceByDefault, bool confirms) {
  std::string text =
      SiteUsage() +
      "Which devices (repeatable; a device is chosen when its MAC or address is named):\n"
      "  --mac MAC               the device with this MAC address\n"
      "  --ip ADDR               the device with this address\n"
      "  --all                   every device of the list\n";
  text += everyDeviceByDefault ? "                          (nothing named: every device)\n"
                               : "                          (one of them is required)\n";
  text += "Credentials:\n";
  text += CredentialUsage();
  text +=
      "Output:\n"
      "  --format table|csv|json one result per device: ip, port, mac, model, name, result\n"
      "                          (default table)\n";
  if (confirms) text += "  --yes                   do not ask for confirmation on a terminal\n";
  text +=
      "  --help                  this text\n"
      "  --version               the program's version\n"
      "\n"
      "Exit status: 0 every chosen device succeeded, 3 at least one failed (a named device\n"
      "that was not found counts as failed), 1 the adapter or relay could not be used,\n"
      "2 bad arguments.\n";
  return text;
}

int PrepareDeviceCommand(const DeviceCommandDefinition& definition, const Words& args,
                         DeviceCommandSetup& setup) {
  SiteOptions site;
  Choice choice;
  if (const int status = ReadCommandOptions(definition, args, setup, site, choice); status >= 0)
    return status;
  std::string error;
  if (!ResolveCredentials(setup.options, setup.credentials, error))
    return UsageError(definition.name, error);
  // Any status from LoadSite other than kExitOk ends the command with that status.
  if (const int status = LoadSite(definition.name, site, setup.table); status != kExitOk)
    return status;
  setup.chosen = ChooseDevices(setup.table, choice);
  // A result column read from a list file is no result of this run.
  for (const int row : setup.chosen.rows) setup.table.grid.SetCell(kColFirmware, row, "");
  // Nothing is asked when no rows were chosen. A "no" ends the command with the usage status and a
  // "nothing was sent" line.
  if (!definition.confirmQuestion.empty() && !setup.chosen.rows.empty() &&
      !Confirm(Replace(definition.confirmQuestion, "%d", std::to_string(setup.chosen.rows.size())),
               setup.options.Has("--yes"))) {
    std::cerr << "scanvale-cli " << definition.name << ": nothing was sent\n";
    return kExitUsage;
  }
  return -1;
}

int FinishDeviceCommand(const DeviceCommandSetup& setup, std::vector<DeviceResult> results) {
  // Not-found results go after the device results, at the end of the output.
  for (const std::string& named : setup.chosen.notFound) results.push_back(NotFoundResult(named));
  WriteResults(std::cout, setup.format, results);
  // If writing to stdout failed, the command ends with the usage status instead of the device
  // results' status.
  return std::cout ? ExitStatusOf(results) : kExitUsage;
}

std::vector<tJobOutcome> RunCoordinator(
    const std::string& command, const Credentials& credentials, int jobs,
    const std::function<void(const tCommandRun&)>& coordinator) {
  QueueDispatcher dispatcher;
  StderrPrompter prompter(command);
  std::vector<tJobOutcome> outcomes;
  ProgressLine progress(jobs);
  tCommandRun run;
  run.user = credentials.user;
  run.password = credentials.password;
  run.dispatcher = &dispatcher;
  // This callback and `outcomes` are captured by reference, so both must outlive the worker, which
  // is joined before the return.
  run.deliver = [&](const tJobOutcome& outcome) {
    outcomes.push_back(outcome);
    progress.Done(static_cast<int>(outcomes.size()));
  };
  run.prompts = PromptSeam{&dispatcher, &prompter};
  run.poll = kCliPoll;

  std::atomic<bool> ended{false};
  std::thread worker([&] {
    try {
      coordinator(run);
    } catch (const std::exception& e) {
      // The exception text is posted to the queue, so its notice is printed by the thread running
      // the dispatcher rather than by the worker.
      dispatcher.Post([&command, what = std::string(e.what())] { Notice(command, what); });
    }
    // `ended` is set before the empty task is posted, so once that task wakes the loop, the check
    // that follows sees true.
    ended = true;
    dispatcher.Post([] {});  // wakes the loop below at once
  });
  while (!ended) dispatcher.RunPending(std::chrono::milliseconds(200));
  worker.join();
  // Runs anything posted after the loop's last round, such as a late outcome or an error notice.
  dispatcher.RunPending();
  return outcomes;
}

}  // namespace scanvale::cli
