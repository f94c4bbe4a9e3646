#pragma once
// Sends planned rows without a window: one device after the other through the batch sender,
// or one device through the single-device dialog's Apply. The ID and password enter a
// package's digest only for a device whose credential flag is exactly "1"; every other device
// gets the digest of ":", as from the dialogs.

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "language/messages.h"
#include "netconfig/batch_sender.h"
#include "netconfig/plan_rows.h"
#include "netconfig/user_notice.h"

namespace scanvale {

struct PlanCredentials {
  std::string id;
  std::string password;
};

// A device among the rows asks for an ID and password.
bool AnyRowNeedsCredentials(const std::vector<PlannedRow>& rows);

// The batch row that goes out for `planned`, and whether the credentials entered it.
BatchRow RowToSend(const PlannedRow& planned, const PlanCredentials& credentials,
                   bool& credentialsEntered);

// Every row in order, each on a channel of its own; `onRowDone` after each with the count
// done. One outcome per row.
std::vector<SetNetworkOutcome> SendPlannedRows(
    const std::vector<PlannedRow>& rows, const PlanCredentials& credentials,
    const ChannelFactory& channels, const std::function<void(std::size_t done)>& onRowDone = {},
    const ExchangeTiming& timing = {});

struct AppliedRow {
  SetNetworkOutcome outcome = SetNetworkOutcome::kFailed;
  std::optional<UserNotice> refused;  // Apply stopped before sending: nothing was sent
};

// Apply of the single-device dialog for one row, the credentials standing in for the
// sign-in window, then the send and listen on `channel`.
AppliedRow ApplyPlannedRow(const MessageTexts& texts, const PlannedRow& planned,
                           const std::list<tComUnitInfo>& devices,
                           const PlanCredentials& credentials, ControlChannel& channel,
                           const ExchangeTiming& timing = {});

}  // namespace scanvale
