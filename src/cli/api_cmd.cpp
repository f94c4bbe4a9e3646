// `scanvale-cli api`: the batch dialog's "Send API Cmd" from a terminal. The chosen devices
// are the batch grid's rows, numbered from 1 in the order of the device list; the command's
// "%d" becomes each row's number as the dialog numbers it.

#include <optional>

#include <utility>

#include "cli/device_command.h"
#include "language/language.h"
#include "maintenance/api_command.h"
#include "netconfig/batch_rows.h"

namespace scanvale::cli {

namespace {

// The command name used in error lines, notices and usage messages.
constexpr const char* kName = "api";
// The only result counted as success, compared exactly.
constexpr const char* kApiOk = "Send API Cmd OK";

// No confirmation is passed to CommonDeviceUsage, matching the empty confirmation question in
// ApiCommand, so --yes is neither listed nor accepted here.
std::string Usage() {
  return std::string(
             "usage: scanvale-cli api --mac MAC|--ip ADDR|--all --command PATH [--number N]\n"
             "                        [--mode nochange|increment|decrement] [options]\n"
             "\n"
             "Sends \"GET /PATH\" to every chosen device at once, as the batch dialog's \"Send\n"
             "API Cmd\" does.\n"
             "\n"
             "  --command PATH          the request path after http://(ip)/, sent as typed\n"
             "                          (required); it may hold one %d\n"
             "  --number N              the number that replaces %d (digits; required with %d)\n"
             "  --mode nochange|increment|decrement\n"
             "                          the first device gets N; with increment the next ones\n"
             "                          N+1, N+2, ..., with decrement N-1, N-2, ...; nochange\n"
             "                          gives every device N (default nochange). The devices\n"
             "                          are numbered in the order of the device list.\n"
             "\n"
             "Results: \"Send API Cmd OK\" (success), \"Unauthorized\", \"unknown\". After a\n"
             "factory default command (kesttest/default_test.cgi, admin/factorydefault.cgi)\n"
             "the window's notice goes to standard error.\n"
             "\n") +
         CommonDeviceUsage(/*everyDeviceByDefault=*/false, /*confirms=*/false);
}

// An absent --mode means nochange, and a repeated --mode counts by its last value. An unknown word
// such as "inc" fails with an error that quotes it.
bool ReadMode(const ParsedOptions& options, ApiNumbering& mode, std::string& error) {
  static const std::pair<const char*, ApiNumbering> kModes[] = {
      {"nochange", ApiNumbering::kNoChange},
      {"increment", ApiNumbering::kIncrement},
      {"decrement", ApiNumbering::kDecrement}};
  const std::string word = options.Has("--mode") ? options.Last("--mode") : "nochange";
  for (const auto& [name, value] : kModes)
    if (word == name) {
      mode = value;
      return true;
    }
  error = "--mode wants nochange, increment or decrement, not '" + word + "'";
  return false;
}

// The command and number are stored without any check, and an absent --number becomes "". Only the
// mode can fail here; the rest is judged by CheckCommand.
bool ReadApiCommand(const ParsedOptions& options, tApiCommand& api, std::string& error) {
  api.command = CleanApiCommand(options.Last("--command"));
  api.numberText = options.Last("--number");
  return ReadMode(options, api.mode, error);
}

// The dialog's refusals, for a batch of `devices` rows.
bool CheckCommand(const tApiCommand& api, int devices, std::string& error) {
  // Any refusal is turned into the message text the dialog shows.
  const std::optional<Msg> refused =
      CheckApiCommand(api.command, api.numberText, api.mode, devices);
  if (refused) error = Messages().Text(*refused);
  return !refused;
}

// The batch grid's rows for the chosen devices, numbered from 1.
std::vector<tGridTarget> TargetsOf(const DeviceTable& table, const std::vector<int>& rows) {
  // The loop pairs batch[i] with rows[i], so the batch rows must come in the order of `rows` and
  // be no more of them.
  const std::vector<BatchRow> batch = BatchRowsForSelection(table, SelectionOf(rows));
  std::vector<tGridTarget> targets;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    // Rows are numbered by position rather than by table row. The chosen rows {4, 9} become
    // numbers 1 and 2.
    const int number = static_cast<int>(i) + 1;
    targets.push_back({number, rows[i], batch[i][kBatchIp], batch[i][kBatchPort], {}, {}});
  }
  return targets;
}

}  // namespace

int ApiCommand(const Words& args) {
  // Everything but the count of devices is checked before the search; one device is the
  // count no check can refuse.
  DeviceCommandDefinition definition{kName,
                                     Usage(),
                                     {{"--command", true}, {"--number", true}, {"--mode", true}},
                                     false,
                                     {},
                                     [](const ParsedOptions& options, std::string& error) {
                                       tApiCommand api;
                                       return ReadApiCommand(options, api, error) &&
                                              CheckCommand(api, 1, error);
                                     }};
  DeviceCommandSetup setup;
  // A status of 0 or more ends the command there, for example after --help, a bad argument or a
  // failed search; -1 means go on.
  if (const int status = PrepareDeviceCommand(definition, args, setup); status >= 0) return status;
  tApiCommand api;
  std::string error;
  // The return value is ignored because the same reading already passed checkOptions before the
  // search.
  ReadApiCommand(setup.options, api, error);
  const std::vector<int>& rows = setup.chosen.rows;
  std::vector<DeviceResult> results;
  // With no rows chosen nothing is sent, and only not-found results are printed.
  if (!rows.empty()) {
    // The real device count is checked now, since a command accepted for one device can still be
    // refused for this many.
    if (!CheckCommand(api, static_cast<int>(rows.size()), error)) return UsageError(kName, error);
    const std::vector<tGridTarget> targets = TargetsOf(setup.table, rows);
    const std::vector<tJobOutcome> outcomes =
        RunCoordinator(kName, setup.credentials, static_cast<int>(targets.size()),
                       [&](const tCommandRun& run) { RunSendAPICmd(targets, api, run); });
    for (std::size_t i = 0; i < rows.size(); ++i) {
      DeviceResult r = ResultRowFor(setup.table, rows[i]);
      // Stays as "no result" when no outcome matches this target.
      r.result = "no result";
      // Outcomes arrive in the order jobs ended, so each one is matched by index. If several
      // match, the last one wins.
      for (const tJobOutcome& outcome : outcomes)
        if (outcome.row == targets[i].index) r.result = outcome.result;
      r.ok = r.result == kApiOk;
      results.push_back(std::move(r));
    }
    // The notice is written before FinishDeviceCommand prints the results.
    if (WantsFactoryDefaultNotice(api.command))
      Notice(kName, Messages().Text(Msg::FactoryDefaultWait));
  }
  return FinishDeviceCommand(setup, std::move(results));
}

}  // namespace scanvale::cli
