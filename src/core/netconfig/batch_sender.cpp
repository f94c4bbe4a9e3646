/*
 * Turns each batch row into a set-network record, packs it, and runs one send-and-listen exchange
 * per row over a fresh channel from the factory. The outcome of each row goes back through
 * callbacks. SendSetUpNetwork walks the rows in order and checks the stop flags before each one.
 * SendSetUpNetworkRow does the packing and the exchange, and BatchOutcomeText maps an outcome to
 * the text shown in the grid. A row that cannot be packed, or that gets no channel, comes back
 * with the default kFailed outcome and no replies.
 */
#include "netconfig/batch_sender.h"

#include "netconfig/net_form_apply.h"
#include "protocol/control_package.h"
#include "protocol/diag_log.h"

namespace scanvale {

tComUnitInfo BatchRowRecord(const BatchRow& row, const std::string& networkType,
                            bool credentialsEntered) {
  // The new address is used only when IsValidInetAddr accepts it. An empty column, or an outcome
  // text written there by an earlier run, falls back to the current address.
  const bool hasNewIp = !row[kBatchNewIp].empty() && IsValidInetAddr(row[kBatchNewIp]);
  tComUnitInfo r;
  ClearRecord(r);
  SetField(r.note, PackageFieldText(networkType));
  SetField(r.model, PackageFieldText(row[kBatchModel]));
  SetField(r.proj, PackageFieldText(row[kBatchProj]));
  SetField(r.name, PackageFieldText(row[kBatchName]));
  SetField(r.ip, PackageFieldText(row[hasNewIp ? kBatchNewIp : kBatchIp]));
  SetField(r.trigger_port, PackageFieldText(row[kBatchPort]));
  SetField(r.netmask, PackageFieldText(row[kBatchNetmask]));
  SetField(r.gateway, PackageFieldText(row[kBatchGateway]));
  SetField(r.dns, PackageFieldText(row[kBatchDns]));
  SetField(r.mac, PackageFieldText(row[kBatchMac]));
  SetField(r.dev, PackageFieldText(row[kBatchDev]));
  SetField(r.vendor, PackageFieldText(row[kBatchVendor]));
  // The row's ID/password column holds the sign-in only once TakeCredentials has written it.
  // Before that it holds the device's own value, which is not sent.
  SetField(r.idpw, credentialsEntered ? row[kBatchIdpw] : std::string(":"));
  return r;
}

std::string BatchOutcomeText(const MessageTexts& texts, SetNetworkOutcome outcome) {
  switch (outcome) {
    case SetNetworkOutcome::kFailed: return texts.Text(Msg::FailedToBeAllocated);
    case SetNetworkOutcome::kCredentialsRefused: return texts.Text(Msg::UsernameOrPasswordError);
    case SetNetworkOutcome::kCommandRefused: return texts.Text(Msg::CommandError);
    // kSent falls out of the switch to the success text.
    case SetNetworkOutcome::kSent: break;
  }
  return texts.Text(Msg::SuccessfullyAllocated);
}

BatchRowResult SendSetUpNetworkRow(const BatchRow& row, std::size_t index,
                                   const std::string& networkType, bool credentialsEntered,
                                   const ChannelFactory& channels, const std::atomic<bool>* stop,
                                   const ExchangeTiming& timing) {
  BatchRowResult result;
  result.row = index;
  // A row that no device filled has nothing to name in a package.
  if (row[kBatchMac].empty()) return result;
  const tComUnitInfo record = BatchRowRecord(row, networkType, credentialsEntered);
  std::string wire;
  // A nonzero return from MakeControlPkg is taken as a packing failure, so the row fails before
  // any channel is opened.
  if (MakeControlPkg(kFlagSetNetwork, wire, &record) != 0) return result;
  // An empty factory gives no channel, and the row fails just like one whose channel could not be
  // made.
  std::unique_ptr<ControlChannel> channel = channels ? channels() : nullptr;
  if (!channel) return result;

  // Replies are matched against the row's current address column, not the new address the record
  // carries.
  const ReplyMatch device{row[kBatchIp], row[kBatchMac]};
  ExchangeResult exchange = RunSetNetworkExchange(*channel, wire, device, stop, timing);
  const std::string ip(FieldText(record.ip)), mac(FieldText(record.mac));
  // One diagnostic line is written per reply, and each line names the sent address and MAC, not
  // the reply's content.
  for (std::size_t i = 0; i < exchange.replies.size(); ++i)
    DiagLog::Printf("ip[%s] mac[%s]", ip.c_str(), mac.c_str());
  // The two refusal codes are logged only in one-adapter mode.
  if (exchange.outcome == SetNetworkOutcome::kCredentialsRefused &&
      channel->Mode() == AdapterMode::kOneAdapter)
    DiagLog::Append("SendSetUpNetwork_ret -2");
  if (exchange.outcome == SetNetworkOutcome::kCommandRefused &&
      channel->Mode() == AdapterMode::kOneAdapter)
    DiagLog::Append("SendSetUpNetwork_ret -1");
  result.outcome = exchange.outcome;
  result.replies = std::move(exchange.replies);
  return result;
}

void SendSetUpNetwork(const std::vector<BatchRow>& rows, const std::string& networkType,
                      bool credentialsEntered, const ChannelFactory& channels,
                      const BatchRunControl& control, const ExchangeTiming& timing) {
  // A null flag counts as not set.
  const auto set = [](const std::atomic<bool>* flag) { return flag && flag->load(); };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Both flags are checked only between rows. The row in progress is ended early through the
    // exchange only by `stop`, while `stopAfterRow` lets it finish. Rows that are skipped get
    // neither onRowStart nor onRow.
    if (set(control.stop) || set(control.stopAfterRow)) return;
    // onRowStart comes after the stop check, so every row that is announced is also attempted and
    // reported.
    if (control.onRowStart) control.onRowStart(i);
    BatchRowResult result = SendSetUpNetworkRow(rows[i], i, networkType, credentialsEntered,
                                                channels, control.stop, timing);
    if (control.onRow) control.onRow(std::move(result));
  }
}

void SendSetUpNetwork(const std::vector<BatchRow>& rows, const std::string& networkType,
                      bool credentialsEntered, const ChannelFactory& channels,
                      const std::function<void(BatchRowResult)>& onRow,
                      const std::atomic<bool>* stop, const ExchangeTiming& timing) {
  // Here onRowStart and stopAfterRow stay empty, so the loop can end early only on `stop`.
  BatchRunControl control;
  control.onRow = onRow;
  control.stop = stop;
  SendSetUpNetwork(rows, networkType, credentialsEntered, channels, control, timing);
}

}  // namespace scanvale
