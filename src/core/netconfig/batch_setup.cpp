/*
 * Holds the batch dialog's rows, the known devices and the addresses those devices already use,
 * and applies the dialog's actions to them. Assign writes one value into a column of the rows;
 * gateway, netmask and DNS change the rows only when nothing is refused. OK checks the rows and
 * decides whether to stay, close or start a run, and the DHCP and Static radio buttons switch the
 * mode. During a run, RunStarted or ApiCommandStarted opens reached_, SetRowOutcome marks each row
 * it writes, and RunFinished or ApiCommandEnded marks the rest "Not sent.".
 */
#include "netconfig/batch_setup.h"

#include <algorithm>

#include "netconfig/address_rules.h"
#include "output/table_writers.h"
#include "protocol/control_package.h"
#include "protocol/diag_log.h"

namespace scanvale {

namespace {

// An empty text fails here, so a blank octet field never passes OctetFieldsValid.
bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::array<long, 4> EditValues(const std::array<std::string, 4>& edits) {
  std::array<long, 4> values{};
  // Every caller checks the fields with OctetFieldsValid first, so each value is 0 to 255.
  for (int i = 0; i < 4; ++i) values[i] = OctetNumber(edits[i]);
  return values;
}

std::string Dotted(const std::array<long, 4>& v) {
  return Format("%ld.%ld.%ld.%ld", v[0], v[1], v[2], v[3]);
}

// The first three numbers of an address text, as "%u.%u.%u" reads them.
bool LeadingThree(const std::string& text, long out[3]) {
  const OctetTexts parts = SplitOctets(text);
  // A fourth part may be missing or hold anything; only the first three must be runs of digits.
  if (parts.count < 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!AllDigits(parts.part[i])) return false;
    // No range check is done here. AssignIp checks the first two numbers itself, and a third
    // number above 255 makes its loop assign nothing.
    out[i] = OctetNumber(parts.part[i]);
  }
  return true;
}

}  // namespace

// The text is compared with the translated words. Any text that matches none of the four gives
// kOther, which changes nothing.
AssignKind AssignKindOf(const MessageTexts& texts, const std::string& comboText) {
  if (comboText == texts.Text(Msg::Ip)) return AssignKind::kIp;
  if (comboText == texts.Text(Msg::Gateway)) return AssignKind::kGateway;
  if (comboText == texts.Text(Msg::Netmask)) return AssignKind::kNetmask;
  if (comboText == texts.Text(Msg::Dns)) return AssignKind::kDns;
  return AssignKind::kOther;
}

bool OctetFieldsValid(const std::array<std::string, 4>& edits) {
  for (const std::string& edit : edits)
    if (!AllDigits(edit) || OctetNumber(edit) > 255) return false;
  return true;
}

BatchNetworkSetup::BatchNetworkSetup(const MessageTexts& texts, std::vector<BatchRow> rows,
                                     std::list<tComUnitInfo> devices)
    : texts_(texts), rows_(std::move(rows)), devices_(std::move(devices)) {
  // The addresses of all known devices are computed here and again in Show.
  taken_ = TakenAddresses(devices_);
}

void BatchNetworkSetup::Show() {
  staticDone_ = false;
  taken_ = TakenAddresses(devices_);
  // Show resets sortCol_ but not sortFlag_, so the next header click toggles the direction from
  // where it was left.
  sortCol_ = 0;
  NumberBatchRows(rows_);
}

std::array<std::string, kBatchVisibleColumns> BatchNetworkSetup::Headers() const {
  return BatchHeaders(texts_, dhcp_);
}

tSignInFields BatchNetworkSetup::SignInPrefill() const {
  // With remember off, a confirmed sign-in is not offered again.
  if (group_.rememberMe) return group_;
  return tSignInFields{kDefaultSignInID, kDefaultSignInPW, false};
}

void BatchNetworkSetup::RememberApiSignIn(const tSignInAnswer& answer) {
  // A cancelled sign-in keeps the old ID and password but takes the new remember box, which
  // decides what SignInPrefill offers next.
  if (answer.ok)
    group_ = answer.fields;
  else
    group_.rememberMe = answer.fields.rememberMe;
}

UserNotice BatchNetworkSetup::NoticeText(std::string text, NoticeIcon icon) const {
  return UserNotice{std::move(text), texts_.Text(Msg::Notice), icon};
}

void BatchNetworkSetup::ClearNewIpColumn() {
  for (BatchRow& row : rows_) row[kBatchNewIp].clear();
}

void BatchNetworkSetup::ClickStatic() {
  if (!dhcp_) return;
  dhcp_ = false;
  buttons_.assign = true;
  ClearNewIpColumn();
}

std::optional<UserNotice> BatchNetworkSetup::Assign(AssignKind kind,
                                                    const std::array<std::string, 4>& edits) {
  // OK goes on even when the value is refused.
  buttons_.ok = true;
  AssignRefusals refused = AssignEveryRow(kind, edits);
  // A refused value comes before row refusals, and only the first refused row is shown.
  if (refused.value) return std::move(refused.value);
  if (!refused.rows.empty()) return std::move(refused.rows.front().notice);
  return std::nullopt;
}

AssignRefusals BatchNetworkSetup::AssignEveryRow(AssignKind kind,
                                                 const std::array<std::string, 4>& edits) {
  switch (kind) {
    // Assigning IP never refuses. Rows it cannot reach keep whatever column 3 held before.
    case AssignKind::kIp: AssignIp(edits); break;
    case AssignKind::kGateway: return AssignGateway(edits);
    case AssignKind::kNetmask: return AssignNetmask(edits);
    case AssignKind::kDns: return AssignDns(edits);
    case AssignKind::kOther: break;
  }
  return {};
}

void BatchNetworkSetup::AssignIp(const std::array<std::string, 4>& edits) {
  long a, b, c, d;
  if (OctetFieldsValid(edits)) {
    const auto v = EditValues(edits);
    a = v[0], b = v[1], c = v[2], d = v[3];
  } else {
    long first[3];
    // Nothing is assigned when there are no rows, or when the first row's address has no three
    // leading numbers.
    if (rows_.empty() || !LeadingThree(rows_[0][kBatchIp], first)) return;
    a = first[0], b = first[1], c = first[2], d = 1;
    if (a > 255 || b > 255) return;
  }
  std::size_t row = 0;
  while (row < rows_.size() && c <= 255) {
    const std::string candidate = Format("%ld.%ld.%ld.%ld", a, b, c, d);
    // Whole entries only: 10.0.0.1 being taken leaves 0.0.0.1 free. A subnet's own network
    // and broadcast addresses are no address a camera can be reached at: skipped as taken.
    const bool taken = std::find(taken_.begin(), taken_.end(), candidate) != taken_.end() ||
                       IsNetworkOrBroadcast({a, b, c, d}, rows_[row][kBatchNetmask]);
    // The row index advances only on a free candidate. Each candidate is therefore judged by the
    // netmask of the row still waiting for an address.
    if (!taken) rows_[row++][kBatchNewIp] = candidate;
    // After a wrap, d restarts at 1, not 0.
    if (++d > 255) {
      ++c;
      d = 1;
    }
  }
}

AssignRefusals BatchNetworkSetup::AssignGateway(const std::array<std::string, 4>& edits) {
  AssignRefusals refused;
  if (!OctetFieldsValid(edits)) {
    refused.value = NoticeText(texts_.Text(Msg::InvalidGateway));
    return refused;
  }
  const auto gateway = EditValues(edits);
  const int source = BatchAddressColumn(rows_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const BatchRow& row = rows_[i];
    // The gateway is checked against each row's current netmask. A gateway in a new subnet is
    // therefore refused until the netmask has been changed, and AssignNetmask checks against the
    // current gateway in the same way.
    if (!SameSubnetByOctets(OctetNumbers(row[source]), OctetNumbers(row[kBatchNetmask]), gateway))
      refused.rows.push_back(
          {i, NoticeText(Format("%s \n[%s - %ld.%ld.%ld.%ld - %s]",
                                texts_.Text(Msg::InvalidGateway).c_str(), row[source].c_str(),
                                gateway[0], gateway[1], gateway[2], gateway[3],
                                row[kBatchNetmask].c_str()))});
  }
  // All or nothing: one refused row leaves every row's gateway as it was.
  if (refused.Empty())
    for (BatchRow& row : rows_) row[kBatchGateway] = Dotted(gateway);
  return refused;
}

AssignRefusals BatchNetworkSetup::AssignNetmask(const std::array<std::string, 4>& edits) {
  AssignRefusals refused;
  if (!OctetFieldsValid(edits)) {
    refused.value = NoticeText(texts_.Text(Msg::InvalidNetmask));
    return refused;
  }
  const auto netmask = EditValues(edits);
  const int source = BatchAddressColumn(rows_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const BatchRow& row = rows_[i];
    const auto address = OctetNumbers(row[source]);
    const auto gateway = OctetNumbers(row[kBatchGateway]);
    // When the source is the current address column, the gateway must also share its first three
    // octets, whatever the netmask. With the other column as source, this test is skipped.
    const bool sameFirstThree = source != kBatchIp || (address[0] == gateway[0] &&
                                                       address[1] == gateway[1] &&
                                                       address[2] == gateway[2]);
    // The netmask form does not depend on the row, yet a bad form is reported once for each row.
    if (!sameFirstThree || !IsNetmaskForm(netmask) ||
        !SameSubnetByOctets(address, netmask, gateway))
      refused.rows.push_back(
          {i, NoticeText(Format("%s \n[%s - %s - %ld.%ld.%ld.%ld]",
                                texts_.Text(Msg::InvalidNetmask).c_str(), row[source].c_str(),
                                row[kBatchGateway].c_str(), netmask[0], netmask[1], netmask[2],
                                netmask[3]))});
  }
  // The same all-or-nothing rule applies as for the gateway.
  if (refused.Empty())
    for (BatchRow& row : rows_) row[kBatchNetmask] = Dotted(netmask);
  return refused;
}

AssignRefusals BatchNetworkSetup::AssignDns(const std::array<std::string, 4>& edits) {
  AssignRefusals refused;
  if (!OctetFieldsValid(edits)) {
    refused.value = NoticeText(texts_.Text(Msg::InvalidDns));
    return refused;
  }
  const auto dns = EditValues(edits);
  if (dns[0] == 255 && dns[1] == 255 && dns[2] == 255 && dns[3] == 255) {
    refused.value = NoticeText(Format("%s \n[%ld.%ld.%ld.%ld]",
                                      texts_.Text(Msg::InvalidDns).c_str(), dns[0], dns[1],
                                      dns[2], dns[3]));
    return refused;
  }
  // The DNS is written to every row without any per-row check.
  for (BatchRow& row : rows_) row[kBatchDns] = Dotted(dns);
  return refused;
}

std::optional<UserNotice> BatchNetworkSetup::RowAddressRefusal(const BatchRow& row,
                                                               int source) const {
  if (SameSubnetByOctets(OctetNumbers(row[source]), OctetNumbers(row[kBatchNetmask]),
                         OctetNumbers(row[kBatchGateway])))
    return std::nullopt;
  return NoticeText(Format("%s %s \n[%s - %s - %s]", texts_.Text(Msg::Invalid).c_str(),
                           texts_.Text(Msg::BatchNetworkSetup).c_str(), row[source].c_str(),
                           row[kBatchGateway].c_str(), row[kBatchNetmask].c_str()));
}

std::optional<UserNotice> BatchNetworkSetup::RowBlankOrConflictRefusal(const BatchRow& row) const {
  // A row with any of these three blank is refused before the conflict test.
  if (row[kBatchGateway].empty() || row[kBatchNetmask].empty() || row[kBatchDns].empty())
    return NoticeText(texts_.Text(Msg::BlanksToFill));
  for (const tComUnitInfo& device : devices_)
    if (row[kBatchNewIp] == FieldText(device.ip) && row[kBatchNewIp] != row[kBatchIp])
      return NoticeText(texts_.Text(Msg::HasIpConflict), NoticeIcon::kNone);
  return std::nullopt;
}

std::optional<UserNotice> BatchNetworkSetup::CheckRowAddresses() const {
  const int source = BatchAddressColumn(rows_);
  for (const BatchRow& row : rows_)
    if (auto refused = RowAddressRefusal(row, source)) return refused;
  return std::nullopt;
}

std::optional<UserNotice> BatchNetworkSetup::CheckBlanksAndConflicts() const {
  for (const BatchRow& row : rows_)
    if (auto refused = RowBlankOrConflictRefusal(row)) return refused;
  return std::nullopt;
}

std::vector<RowNotice> BatchNetworkSetup::OkRefusals() const {
  std::vector<RowNotice> refused;
  const int source = BatchAddressColumn(rows_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    std::optional<UserNotice> notice = RowAddressRefusal(rows_[i], source);
    // Each row gets at most one notice: the address refusal when there is one, else the
    // blank-or-conflict one.
    if (!notice) notice = RowBlankOrConflictRefusal(rows_[i]);
    if (notice) refused.push_back({i, std::move(*notice)});
  }
  return refused;
}

bool BatchNetworkSetup::AnyRowNeedsCredentials() const {
  // "1" in the ID/password column marks a device that needs a sign-in. TakeCredentials replaces it
  // with "id:password".
  return std::any_of(rows_.begin(), rows_.end(),
                     [](const BatchRow& row) { return row[kBatchIdpw] == "1"; });
}

bool BatchNetworkSetup::TakeCredentials(const BatchCredentialsPrompt& signIn) {
  // A missing prompt counts as a cancelled one.
  const tSignInAnswer answer = signIn ? signIn(SignInPrefill()) : tSignInAnswer{};
  if (!answer.ok) return false;
  group_ = answer.fields;
  credentialsEntered_ = true;
  // Every row gets the same pair, including rows that did not need one.
  for (BatchRow& row : rows_) row[kBatchIdpw] = group_.id + ":" + group_.password;
  return true;
}

BatchStep BatchNetworkSetup::ClickOk(const BatchCredentialsPrompt& signIn) {
  // The address check runs in both modes and before the done test, so a row that fails keeps the
  // dialog open even after a static run.
  if (auto refused = CheckRowAddresses()) return {BatchStep::Kind::kStay, std::move(refused)};
  if (dhcp_ || staticDone_) return {BatchStep::Kind::kClose, std::nullopt};
  if (auto refused = CheckBlanksAndConflicts()) return {BatchStep::Kind::kStay, std::move(refused)};
  // A cancelled sign-in returns kStay with no notice. staticDone_ stays false, so OK can be
  // pressed again.
  if (AnyRowNeedsCredentials() && !TakeCredentials(signIn)) return {};
  RunStarted(false);
  // Set before the run, so a later OK closes the dialog instead of sending again.
  staticDone_ = true;
  return {BatchStep::Kind::kRunStatic, std::nullopt};
}

BatchStep BatchNetworkSetup::ClickDhcp(const ConfirmPrompt& confirm,
                                       const BatchCredentialsPrompt& signIn) {
  if (dhcp_) return {};
  // The mode switches and column 3 empties before the question. Answering no still leaves the
  // dialog in DHCP mode with Assign off.
  dhcp_ = true;
  buttons_.assign = false;
  buttons_.ok = true;
  ClearNewIpColumn();
  // The title here is the literal "Notice!", not the translated notice title used elsewhere.
  const UserNotice question{Format("%s\n\n%s", texts_.Text(Msg::DhcpAllocatesAll).c_str(),
                                   texts_.Text(Msg::ClickOkToContinue).c_str()),
                            "Notice!", NoticeIcon::kInformation};
  if (!confirm || !confirm(question)) return {};
  if (AnyRowNeedsCredentials() && !TakeCredentials(signIn)) return {};
  RunStarted(true);
  return {BatchStep::Kind::kRunDhcp, std::nullopt};
}

void BatchNetworkSetup::ClickHeader(int column) {
  if (column < 0 || column >= kBatchColumns) return;
  sortCol_ = column;
  // The flag toggles on every click, whatever the column. Clicking a second column therefore
  // reverses the direction rather than starting afresh. Starting from 1, the first click passes
  // false.
  sortFlag_ = sortFlag_ ? 0 : 1;
  SortBatchRows(rows_, column, sortFlag_ == 1);
}

void BatchNetworkSetup::RunStarted(bool dhcp) {
  // reached_ is sized to the rows here, so SetRowOutcome can mark them.
  BeginOutcomes();
  buttons_.ok = false;
  buttons_.cancel = false;
  // A DHCP run turns off Assign and the Static button; a static run turns off only the DHCP
  // button.
  if (dhcp) {
    buttons_.assign = false;
    buttons_.staticEnabled = false;
  } else {
    buttons_.dhcpEnabled = false;
  }
}

void BatchNetworkSetup::SetRowOutcome(std::size_t row, const std::string& text) {
  // Rows out of range are ignored.
  if (row >= rows_.size()) return;
  rows_[row][kBatchNewIp] = text;
  // With no run open, the text still changes but nothing is marked.
  if (row < reached_.size()) reached_[row] = true;
}

void BatchNetworkSetup::BeginOutcomes() { reached_.assign(rows_.size(), false); }

std::size_t BatchNetworkSetup::MarkRowsNotSent() {
  std::size_t reached = 0;
  // Both sizes bound the loop. With no run open, reached_ is empty, so nothing is marked or
  // counted.
  for (std::size_t row = 0; row < rows_.size() && row < reached_.size(); ++row) {
    if (reached_[row])
      ++reached;
    else
      rows_[row][kBatchNewIp] = texts_.Text(Msg::NotSent);
  }
  // Cleared, so that a second call finds no run open and changes nothing.
  reached_.clear();
  return reached;
}

void BatchNetworkSetup::WriteList(std::ostream& out) const {
  // MAC is listed last, and its title is appended after the visible headers.
  constexpr int kListed[] = {kBatchNo,      kBatchModel,   kBatchIp,  kBatchNewIp,
                             kBatchGateway, kBatchNetmask, kBatchDns, kBatchMac};
  const auto headers = Headers();
  TextRow titles(headers.begin(), headers.end());
  titles.push_back(texts_.Text(Msg::Mac));
  std::vector<TextRow> rows;
  rows.reserve(rows_.size());
  for (const BatchRow& row : rows_) {
    TextRow& cells = rows.emplace_back();
    for (const int column : kListed) cells.push_back(row[column]);
  }
  WriteCsvTable(out, titles, rows);
}

std::optional<UserNotice> BatchNetworkSetup::RunFinished() {
  // OK comes back on whatever the count.
  buttons_.ok = true;
  // Telling the user to search again for devices that were never told anything would mislead.
  if (MarkRowsNotSent() == 0) return std::nullopt;
  return UserNotice{Format("%s\n%s", texts_.Text(Msg::ControlPackageSent).c_str(),
                           texts_.Text(Msg::ResearchAfterOneMinute).c_str()),
                    texts_.Text(Msg::Notice), NoticeIcon::kInformation};
}

}  // namespace scanvale
