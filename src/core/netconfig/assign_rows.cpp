#include "netconfig/assign_rows.h"

#include <map>
#include <optional>
#include <utility>

#include "netconfig/address_rules.h"
#include "netconfig/batch_setup.h"
#include "netconfig/exit_checks.h"

namespace scanvale {

namespace {

using Edits = std::array<std::string, 4>;
using AssignStep = std::pair<AssignKind, std::string>;

// The four octet fields as the user would type the value; a text that is no dotted quad of
// numbers (a short form, a blank, a fifth part) fills no field, so Assign refuses it.
Edits OctetEdits(const std::string& text) {
  const OctetTexts parts = SplitOctets(text);
  const bool digitsAndDots = text.find_first_not_of("0123456789.") == std::string::npos;
  std::size_t dots = 0;
  for (char c : text) dots += c == '.';
  if (!digitsAndDots || dots != 3 || parts.count != 4) return {};
  return parts.part;
}

AssignRefusals AssignInOrder(BatchNetworkSetup& setup, const std::vector<AssignStep>& steps) {
  for (const auto& [kind, value] : steps) {
    AssignRefusals refused = setup.AssignEveryRow(kind, OctetEdits(value));
    if (!refused.Empty()) return refused;
  }
  return {};
}

}  // namespace

AssignedRows AssignAddresses(const MessageTexts& texts, const DeviceTable& table,
                             const std::vector<int>& gridRows, const AssignValues& values) {
  AssignedRows out;
  const Edits start = OctetEdits(values.start);
  if (!OctetFieldsValid(start)) {
    out.valueRefused.push_back(InvalidFieldText(texts, texts.Text(Msg::IpAddress), values.start));
    return out;
  }
  std::vector<BatchRow> rows;
  for (const int gridRow : gridRows) {
    PlannedRow planned;
    if (!PlannedRowFor(table, gridRow, NetworkType::kStatic, planned)) continue;
    rows.push_back(planned.row);
    out.rows.push_back(std::move(planned));
  }

  BatchNetworkSetup setup(texts, std::move(rows), table.m_DeviceList);
  setup.Show();
  setup.AssignEveryRow(AssignKind::kIp, start);
  std::map<std::size_t, std::string> reasons;  // the first reason of each refused row
  for (std::size_t i = 0; i < setup.Rows().size(); ++i)
    if (setup.Rows()[i][kBatchNewIp].empty())
      reasons.emplace(i, "no free address is left for this device from " + values.start);

  std::vector<AssignStep> steps;
  if (!values.gateway.empty()) steps.emplace_back(AssignKind::kGateway, values.gateway);
  if (!values.netmask.empty()) steps.emplace_back(AssignKind::kNetmask, values.netmask);
  std::optional<BatchNetworkSetup> assigned(setup);
  AssignRefusals refused = AssignInOrder(*assigned, steps);
  if (!refused.Empty() && steps.size() == 2) {
    BatchNetworkSetup reversed = setup;
    if (AssignInOrder(reversed, {steps[1], steps[0]}).Empty()) {
      assigned.emplace(reversed);
      refused = {};
    }
  }
  if (refused.Empty() && !values.dns.empty())
    refused = assigned->AssignEveryRow(AssignKind::kDns, OctetEdits(values.dns));
  if (refused.value) {
    out.valueRefused.push_back(OneLine(refused.value->text));
    return out;
  }
  for (const RowNotice& row : refused.rows) reasons.emplace(row.row, OneLine(row.notice.text));
  // OK's checks judge the values Assign wrote; after a refused Assign they would judge the
  // old ones and name rows that are not at fault.
  if (refused.Empty())
    for (const RowNotice& row : assigned->OkRefusals())
      reasons.emplace(row.row, OneLine(row.notice.text));

  for (std::size_t i = 0; i < out.rows.size(); ++i) out.rows[i].row = assigned->Rows()[i];
  for (auto& [row, reason] : reasons) out.refused.push_back({row, std::move(reason)});
  return out;
}

}  // namespace scanvale
