/*
 * Builds the rows the batch sender works on and checks them before anything is sent. PlannedRowFor
 * copies one grid row's device columns unchanged, and MatchSitePlan pairs grid rows with site-plan
 * rows by MAC and lays the plan's non-empty cells over them. FieldsOfRow and PackageAddressOf read
 * a row back as dialog fields or as the address a package will carry. CheckPlannedRows runs each
 * row through the dialog's field checks, then looks for address clashes with the table's devices
 * and with the plan's other rows, and reports each row's first reason.
 */
#include "netconfig/plan_rows.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "netconfig/address_rules.h"
#include "netconfig/exit_checks.h"
#include "protocol/control_package.h"
#include "protocol/diag_log.h"
#include "protocol/grid_sort.h"

namespace scanvale {

namespace {

// The new address is written even when the plan leaves it empty, so an empty ip cell means the
// device keeps its own address. Netmask, gateway and DNS are overwritten only when given, so the
// values BatchRowFor copied from the device stay.
void ApplyPlanCells(const SitePlanRow& plan, PlannedRow& planned) {
  planned.line = plan.line;
  planned.type = plan.type;
  BatchRow& row = planned.row;
  row[kBatchNewIp] = plan.ip;
  if (!plan.netmask.empty()) row[kBatchNetmask] = plan.netmask;
  if (!plan.gateway.empty()) row[kBatchGateway] = plan.gateway;
  if (!plan.dns.empty()) row[kBatchDns] = plan.dns;
}

// The field checks made on leaving each field, in the order that lets each reason be the
// right one: the gateway's subnet test needs a valid address and netmask first.
std::optional<UserNotice> ExitChecks(const MessageTexts& texts, const NetFormFields& f) {
  const AddressLabels labels;
  const AddressFieldTexts values{f.ip, f.gateway, f.netmask, f.dns};
  const std::pair<AddressField, const std::string*> order[] = {
      {AddressField::kIp, &labels.ip},
      {AddressField::kNetmask, &labels.netmask},
      {AddressField::kGateway, &labels.gateway},
      {AddressField::kDns, &labels.dns}};
  // Stops at the first refusal, so a bad IP hides any fault in the later fields.
  for (const auto& [field, label] : order)
    if (auto refused = CheckAddressFieldOnExit(texts, field, *label, values)) return refused;
  return std::nullopt;
}

std::optional<std::string> ConflictInsidePlan(const MessageTexts& texts,
                                              const std::vector<PlannedRow>& rows,
                                              std::size_t index) {
  const std::string address = PackageAddressOf(rows[index]);
  if (address == rows[index].row[kBatchIp]) return std::nullopt;
  for (std::size_t other = 0; other < rows.size(); ++other)
    if (other != index && PackageAddressOf(rows[other]) == address)
      return Format("%s [%s - %s]", texts.Text(Msg::IpAddressConflict).c_str(), address.c_str(),
                    rows[other].row[kBatchMac].c_str());
  return std::nullopt;
}

std::optional<std::string> RowRefusalReason(const MessageTexts& texts,
                                            const std::vector<PlannedRow>& rows,
                                            std::size_t index,
                                            const std::list<tComUnitInfo>& devices) {
  const PlannedRow& planned = rows[index];
  const NetFormFields fields = FieldsOfRow(planned);
  std::optional<UserNotice> refused;
  // DHCP rows skip the per-field exit checks but still go through Apply's netmask and fourth-octet
  // checks in CheckNetFormFields.
  if (planned.type != NetworkType::kDhcp) refused = ExitChecks(texts, fields);
  if (!refused) refused = CheckNetFormFields(texts, fields);
  if (refused) return OneLine(refused->text);
  if (HasAddressConflict(devices, fields.ip, planned.row[kBatchIp]))
    return Format("%s [%s]", texts.Text(Msg::IpAddressConflict).c_str(), fields.ip.c_str());
  return ConflictInsidePlan(texts, rows, index);
}

}  // namespace

bool PlannedRowFor(const DeviceTable& table, int gridRow, NetworkType type, PlannedRow& out) {
  const tComUnitInfo* device = table.FindByRow(gridRow);
  if (!device) return false;
  // Cleared first so that line and the other fields from an earlier use of `out` do not carry
  // over; on false `out` is left as it was.
  out = PlannedRow{};
  out.gridRow = gridRow;
  out.type = type;
  out.row = BatchRowFor(*device);
  return true;
}

std::string PackageAddressOf(const PlannedRow& planned) {
  const std::string& newIp = planned.row[kBatchNewIp];
  // The new address is used only when inet_addr-style validation accepts it. FieldsOfRow, by
  // contrast, takes any non-empty new text, so the checks see exactly what was planned.
  return !newIp.empty() && IsValidInetAddr(newIp) ? newIp : planned.row[kBatchIp];
}

NetFormFields FieldsOfRow(const PlannedRow& planned) {
  const BatchRow& row = planned.row;
  NetFormFields f;
  f.model = row[kBatchModel];
  f.proj = row[kBatchProj];
  f.name = row[kBatchName];
  f.mac = row[kBatchMac];
  f.ip = row[kBatchNewIp].empty() ? row[kBatchIp] : row[kBatchNewIp];
  f.gateway = row[kBatchGateway];
  f.netmask = row[kBatchNetmask];
  f.dns = row[kBatchDns];
  f.dev = row[kBatchDev];
  f.port = row[kBatchPort];
  f.type = planned.type;
  return f;
}

PlanMatch MatchSitePlan(const DeviceTable& table, const SitePlan& plan) {
  PlanMatch match;
  std::vector<bool> found(plan.rows.size(), false);
  // Grid rows are numbered from 1. Each grid row takes only the first plan row naming its MAC. A
  // plan row can serve several grid rows that show the same MAC.
  for (int gridRow = 1; gridRow <= table.grid.DeviceRowCount(); ++gridRow) {
    const std::string& mac = table.grid.Cell(kColMac, gridRow);
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
      PlannedRow planned;
      if (CompareTextNoCase(plan.rows[i].mac, mac) != 0 ||
          !PlannedRowFor(table, gridRow, plan.rows[i].type, planned))
        continue;
      ApplyPlanCells(plan.rows[i], planned);
      match.rows.push_back(std::move(planned));
      found[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < plan.rows.size(); ++i)
    if (!found[i]) match.notFound.push_back(plan.rows[i].mac);
  return match;
}

std::vector<RowRefusal> CheckPlannedRows(const MessageTexts& texts,
                                         const std::vector<PlannedRow>& rows,
                                         const std::list<tComUnitInfo>& devices) {
  std::vector<RowRefusal> refused;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (auto reason = RowRefusalReason(texts, rows, i, devices))
      refused.push_back({i, std::move(*reason)});
  return refused;
}

// For example, "a\r\nb" gives "a b" and "a \nb" gives "a b". Leading breaks are dropped, and a
// trailing break leaves one trailing blank.
std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\n' && c != '\r') {
      out.push_back(c);
      continue;
    }
    if (!out.empty() && out.back() != ' ') out.push_back(' ');
  }
  return out;
}

}  // namespace scanvale
