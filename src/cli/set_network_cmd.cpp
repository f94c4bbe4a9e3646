// `scanvale-cli set-network`: the window's Network Setup from a terminal, for one device, a
// site plan or a serial assignment. The rows, their checks and the sending are the core's,
// the same the dialogs use; this file gathers the words and prints the outcome.

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/credentials.h"
#include "cli/results.h"
#include "cli/search_run_cli.h"
#include "cli/set_network_args.h"
#include "cli/targets.h"
#include "discovery/search_command.h"
#include "language/messages.h"
#include "netconfig/assign_rows.h"
#include "netconfig/plan_rows.h"
#include "netconfig/plan_runner.h"
#include "netconfig/site_plan.h"
#include "netconfig/udp_control_channel.h"
#include "protocol/net_adapters.h"

namespace scanvale::cli {

namespace {

// The command word used in every Notice prefix and UsageError of this file.
constexpr const char* kCommand = "set-network";

// Built once on first use and shared. Check messages, outcome texts and the closing notice all
// come from these English texts.
const MessageTexts& English() {
  static const MessageTexts texts;
  return texts;
}

// The rows to send and the named devices that were not found.
struct Rows {
  // One planned row per device that will be checked and sent, in the device list's order.
  std::vector<PlannedRow> rows;
  // MACs named on the command line or in the plan that no device in the table has; they are
  // reported as "not found".
  std::vector<std::string> notFound;
};

// Who a refusal is about: the plan line, or the device's address; its MAC either way.
std::string RowName(const PlannedRow& planned) {
  const std::string mac = planned.row[kBatchMac];
  if (planned.line > 0) return "line " + std::to_string(planned.line) + " (" + mac + ")";
  return planned.row[kBatchIp] + " (" + mac + ")";
}

// In the order of the plan's lines when there is a plan (the rows are in the list's order).
int RefuseRows(const std::vector<PlannedRow>& rows, std::vector<RowRefusal> refused) {
  // `refused` is a copy, so sorting it leaves the caller's list alone. stable_sort keeps the
  // checker's order among rows with equal lines, such as the line-0 rows of the one-device and
  // assign forms.
  std::stable_sort(refused.begin(), refused.end(),
                   [&rows](const RowRefusal& a, const RowRefusal& b) {
                     return rows[a.index].line < rows[b.index].line;
                   });
  for (const RowRefusal& r : refused) Notice(kCommand, RowName(rows[r.index]) + ": " + r.reason);
  Notice(kCommand, "nothing was sent");
  // Any refused row stops the whole command with kExitUsage before a single package is sent.
  return kExitUsage;
}

int OneDeviceRows(const SetNetworkArgs& args, const DeviceTable& table, Rows& out) {
  Choice choice;
  choice.macs = args.macs;
  const ChosenDevices chosen = ChooseDevices(table, choice);
  out.notFound = chosen.notFound;
  // When one MAC matches more than one row, the command refuses rather than pick one. substr(1)
  // drops the leading space of the address list.
  if (chosen.rows.size() > 1) {
    std::string where;
    for (const int row : chosen.rows) where += " " + table.grid.Cell(kColIp, row);
    Notice(kCommand, "the MAC " + args.macs.front() + " is shown by " +
                         std::to_string(chosen.rows.size()) + " devices (" + where.substr(1) +
                         "); nothing was sent");
    return kExitUsage;
  }
  for (const int row : chosen.rows) {
    PlannedRow planned;
    // A found row that PlannedRowFor rejects is dropped here and appears in no result.
    if (!PlannedRowFor(table, row, args.dhcp ? NetworkType::kDhcp : NetworkType::kStatic, planned))
      continue;
    // With --dhcp, the row keeps the values PlannedRowFor filled in. Otherwise the four given
    // options replace them.
    if (!args.dhcp) {
      planned.row[kBatchNewIp] = args.ip;
      planned.row[kBatchNetmask] = args.netmask;
      planned.row[kBatchGateway] = args.gateway;
      planned.row[kBatchDns] = args.dns;
    }
    out.rows.push_back(std::move(planned));
  }
  // Each row is checked against the whole found device list, not only against the other rows.
  const auto refused = CheckPlannedRows(English(), out.rows, table.m_DeviceList);
  return refused.empty() ? kExitOk : RefuseRows(out.rows, refused);
}

int PlanRows(const SitePlan& plan, const DeviceTable& table, Rows& out) {
  PlanMatch match = MatchSitePlan(table, plan);
  out.rows = std::move(match.rows);
  out.notFound = std::move(match.notFound);
  const auto refused = CheckPlannedRows(English(), out.rows, table.m_DeviceList);
  return refused.empty() ? kExitOk : RefuseRows(out.rows, refused);
}

int AssignRows(const SetNetworkArgs& args, const DeviceTable& table, Rows& out) {
  Choice choice;
  choice.macs = args.macs;
  choice.all = args.all;
  const ChosenDevices chosen = ChooseDevices(table, choice);
  out.notFound = chosen.notFound;
  // START drives the serial addresses, while gateway, netmask and DNS are shared by every chosen
  // row.
  AssignedRows assigned = AssignAddresses(
      English(), table, chosen.rows, {args.assignStart, args.gateway, args.netmask, args.dns});
  out.rows = std::move(assigned.rows);
  for (const std::string& reason : assigned.valueRefused) Notice(kCommand, reason);
  // valueRefused holds refusals of the shared values themselves. They are all printed and stop the
  // command before the per-row refusals are looked at.
  if (!assigned.valueRefused.empty()) {
    Notice(kCommand, "nothing was sent");
    return kExitUsage;
  }
  return assigned.refused.empty() ? kExitOk : RefuseRows(out.rows, assigned.refused);
}

void WriteDryRun(const std::vector<PlannedRow>& rows, const DeviceTable& table,
                 OutputFormat format) {
  static const OutputColumns kColumns{
      {"IP", "Port", "MAC", "Model", "Name", "Mode", "New IP", "New Netmask", "New Gateway",
       "New DNS"},
      {"ip", "port", "mac", "model", "name", "mode", "new_ip", "new_netmask", "new_gateway",
       "new_dns"}};
  std::vector<TextRow> text;
  for (const PlannedRow& planned : rows) {
    // The identity columns come from the grid row. The new_ip column is PackageAddressOf the row
    // rather than the raw cell.
    const DeviceResult device = ResultRowFor(table, planned.gridRow);
    text.push_back({device.ip, device.port, device.mac, device.model, device.name,
                    NetworkTypeKeyword(planned.type), PackageAddressOf(planned),
                    planned.row[kBatchNetmask], planned.row[kBatchGateway],
                    planned.row[kBatchDns]});
  }
  WriteRows(std::cout, format, kColumns, text);
  std::cout.flush();
}

// The channel settings of the adapter the search used, as the window's selector gives them
// to its dialogs.
int ChannelFor(const SearchCommandOptions& search, ChannelSettings& channel) {
  // A copy, because ChooseRelayAdapter takes the options as mutable while `search` is const.
  SearchCommandOptions options = search;
  std::vector<AdapterFacts> adapters;
  int adapterError = 0;
  ReadPlatformAdapters(adapters, adapterError);
  std::string error;
  if (!ChooseRelayAdapter(options, adapters, error)) {
    Notice(kCommand, error);
    return kExitUsage;
  }
  const SearchTexts texts;
  const SearchSettings s = SettingsFor(options, CliNetCards(texts), texts);
  // The netcards, adapter index and text, and the relay flag and address all come from the
  // settings the search itself used.
  channel = ChannelSettings{s.netCards, s.adapterItemIndex, s.adapterText,
                            {s.ipRelay, s.relayAddress}};
  return kExitOk;
}

// The adapter is tried before the question is asked and before any package goes out, so that
// an adapter that cannot be used is said once rather than as a failure of every device.
bool AdapterUsable(const ChannelSettings& settings) {
  // The probe channel is opened and then discarded; it only proves that sending can work.
  const std::unique_ptr<ControlChannel> probe = MakeUdpControlChannel(settings);
  if (probe && probe->Open() == 0) return true;
  Notice(kCommand, ModeOf(settings) == AdapterMode::kAllAdapters
                       ? std::string("no adapter could be used to send")
                       : "the adapter " + settings.adapterText + " could not be used to send");
  return false;
}

std::vector<SetNetworkOutcome> Send(const SetNetworkArgs& args, const Rows& rows,
                                    const DeviceTable& table, const ChannelSettings& settings,
                                    const PlanCredentials& credentials) {
  // The one-device form applies its single row on one channel and prints any refusal on one line.
  // It relies on rows.rows being non-empty, which the empty-rows return in SetNetworkCommand
  // ensures.
  if (args.form == SetNetworkForm::kOneDevice) {
    std::unique_ptr<ControlChannel> channel = MakeUdpControlChannel(settings);
    const AppliedRow applied =
        ApplyPlannedRow(English(), rows.rows.front(), table.m_DeviceList, credentials, *channel);
    if (applied.refused) Notice(kCommand, OneLine(applied.refused->text));
    return {applied.outcome};
  }
  ProgressLine progress(static_cast<int>(rows.rows.size()));
  // SendPlannedRows gets a factory so it can make channels itself, and a callback that redraws the
  // progress line as rows finish.
  return SendPlannedRows(
      rows.rows, credentials, [&settings] { return MakeUdpControlChannel(settings); },
      [&progress](std::size_t done) { progress.Done(static_cast<int>(done)); });
}

int Report(const Rows& rows, const std::vector<SetNetworkOutcome>& outcomes,
           const DeviceTable& table, OutputFormat format) {
  std::vector<DeviceResult> results;
  bool anySent = false;
  // Rows and outcomes are paired by index, stopping at the shorter list. An empty outcome list
  // therefore reports only the not-found names.
  for (std::size_t i = 0; i < rows.rows.size() && i < outcomes.size(); ++i) {
    DeviceResult r = ResultRowFor(table, rows.rows[i].gridRow);
    r.result = BatchOutcomeText(English(), outcomes[i]);
    // Only kSent is ok. Any outcome other than kFailed still counts toward the closing notice
    // below.
    r.ok = outcomes[i] == SetNetworkOutcome::kSent;
    anySent = anySent || outcomes[i] != SetNetworkOutcome::kFailed;
    results.push_back(std::move(r));
  }
  // Named devices that were not found come after the sent rows, each as a failure.
  for (const std::string& named : rows.notFound) results.push_back(NotFoundResult(named));
  // The window's closing notice: the devices take their new settings in their own time.
  if (anySent)
    Notice(kCommand, English().Text(Msg::ControlPackageSent) + " " +
                         English().Text(Msg::ResearchAfterOneMinute));
  WriteResults(std::cout, format, results);
  return std::cout ? ExitStatusOf(results) : kExitUsage;
}

int BuildRows(const SetNetworkArgs& args, const SitePlan& plan, const DeviceTable& table,
              Rows& rows) {
  switch (args.form) {
    case SetNetworkForm::kOneDevice: return OneDeviceRows(args, table, rows);
    case SetNetworkForm::kPlan: return PlanRows(plan, table, rows);
    case SetNetworkForm::kAssign: return AssignRows(args, table, rows);
  }
  // Reached only for a value outside the three forms.
  return kExitUsage;
}

int DryRun(const SetNetworkArgs& args, const Rows& rows, const DeviceTable& table) {
  for (const std::string& named : rows.notFound)
    Notice(kCommand, "warning: " + named + " not found; nothing would be sent to it");
  WriteDryRun(rows.rows, table, args.format);
  // A dry run succeeds even with named devices not found; they appear only as warnings.
  return std::cout ? kExitOk : kExitUsage;
}

}  // namespace

int SetNetworkCommand(const Words& words) {
  SetNetworkArgs args;
  std::string error;
  if (!ParseSetNetworkArgs(words, args, error)) return UsageError(kCommand, error);
  if (args.help) {
    std::cout << SetNetworkUsage();
    return kExitOk;
  }
  // The plan is read first: a plan that cannot be read needs no search of the site.
  SitePlan plan;
  std::vector<std::string> planErrors;
  // Only the plan form reads a file. Read errors each get their own line, prefixed with the path.
  if (args.form == SetNetworkForm::kPlan && !ReadSitePlanFile(args.planPath, plan, planErrors)) {
    for (const std::string& e : planErrors) Notice(kCommand, args.planPath + ": " + e);
    return kExitUsage;
  }

  DeviceTable table;
  // A failed search or site load ends the command with LoadSite's status.
  if (const int status = LoadSite(kCommand, args.site, table); status != kExitOk) return status;
  Rows rows;
  if (const int status = BuildRows(args, plan, table, rows); status != kExitOk) return status;
  // A dry run returns before the adapter check, the credentials and the question, so it needs none
  // of them.
  if (args.dryRun) return DryRun(args, rows, table);
  // With no rows to send (for example, every named MAC was not found), only the not-found results
  // are printed and the adapter is never touched.
  if (rows.rows.empty()) return Report(rows, {}, table, args.format);

  ChannelSettings settings;
  if (const int status = ChannelFor(args.site.search, settings); status != kExitOk) return status;
  if (!AdapterUsable(settings)) return kExitAdapter;
  Credentials credentials;
  // Credentials are resolved only when some row needs them. Otherwise they stay empty and no
  // credential option is required.
  if (AnyRowNeedsCredentials(rows.rows) && !ResolveCredentials(args.options, credentials, error))
    return UsageError(kCommand, error);
  const std::string question =
      "Change the network settings of " + std::to_string(rows.rows.size()) + " devices?";
  // A declined question counts as kExitUsage, the same as a refused row.
  if (!Confirm(question, args.yes)) {
    Notice(kCommand, "nothing was sent");
    return kExitUsage;
  }
  const auto outcomes =
      Send(args, rows, table, settings, {credentials.user, credentials.password});
  return Report(rows, outcomes, table, args.format);
}

}  // namespace scanvale::cli
