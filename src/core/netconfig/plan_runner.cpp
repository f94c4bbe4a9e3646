/*
 * Sends planned rows without any dialog. SendPlannedRows runs them one by one through the batch
 * sender, each built by RowToSend. ApplyPlannedRow runs one row through the single-device Apply
 * path (PrepareNetFormApply) with a sign-in callback that answers with the given credentials, then
 * sends and listens on the given channel.
 */
#include "netconfig/plan_runner.h"

#include <algorithm>

namespace scanvale {

bool AnyRowNeedsCredentials(const std::vector<PlannedRow>& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const PlannedRow& planned) {
    return RequiresCredentials(planned.row[kBatchIdpw]);
  });
}

BatchRow RowToSend(const PlannedRow& planned, const PlanCredentials& credentials,
                   bool& credentialsEntered) {
  BatchRow row = planned.row;
  credentialsEntered = RequiresCredentials(row[kBatchIdpw]);
  // Only rows whose flag asks for credentials get "id:password" in place of that flag; all other
  // rows keep their column as it is.
  if (credentialsEntered) row[kBatchIdpw] = credentials.id + ":" + credentials.password;
  return row;
}

std::vector<SetNetworkOutcome> SendPlannedRows(
    const std::vector<PlannedRow>& rows, const PlanCredentials& credentials,
    const ChannelFactory& channels, const std::function<void(std::size_t done)>& onRowDone,
    const ExchangeTiming& timing) {
  std::vector<SetNetworkOutcome> outcomes;
  outcomes.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    bool credentialsEntered = false;
    const BatchRow row = RowToSend(rows[i], credentials, credentialsEntered);
    const BatchRowResult result =
        SendSetUpNetworkRow(row, i, NetworkTypeKeyword(rows[i].type), credentialsEntered,
                            channels, nullptr, timing);
    outcomes.push_back(result.outcome);
    // Called after every row whatever its outcome, with the count of rows done so far (1 after the
    // first).
    if (onRowDone) onRowDone(i + 1);
  }
  return outcomes;
}

AppliedRow ApplyPlannedRow(const MessageTexts& texts, const PlannedRow& planned,
                           const std::list<tComUnitInfo>& devices,
                           const PlanCredentials& credentials, ControlChannel& channel,
                           const ExchangeTiming& timing) {
  const BatchRow& row = planned.row;
  const NetFormDevice device{row[kBatchIp], row[kBatchVendor], row[kBatchIdpw]};
  const tSignInFields given{credentials.id, credentials.password, false};
  // The callback ignores the fields it is asked with and always answers "accepted" with the given
  // credentials, so no sign-in window is needed.
  const auto signIn = [&given](const tSignInFields&) { return tSignInAnswer{true, given}; };
  NetFormPlan plan =
      PrepareNetFormApply(texts, FieldsOfRow(planned), device, devices, given, signIn);
  AppliedRow applied;
  if (plan.step != NetFormPlan::Step::kSend) {
    applied.refused = std::move(plan.notice);
    // Ensures `refused` is always set whenever nothing was sent, even if Apply stopped without a
    // notice of its own.
    if (!applied.refused) applied.refused = UserNotice{"not sent", "", NoticeIcon::kNone};
    return applied;
  }
  // A reply must name the address the device has now (kBatchIp), not the new one.
  const ReplyMatch match{row[kBatchIp], row[kBatchMac]};
  applied.outcome = RunSetNetworkExchange(channel, plan.wire, match, nullptr, timing).outcome;
  return applied;
}

}  // namespace scanvale
