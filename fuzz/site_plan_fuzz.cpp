// A site plan for set-network: any file. What the reader accepts names each device by a
// well-formed MAC, and written back as CSV with the output writer it reads back the same.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "netconfig/site_plan.h"
#include "output/table_writers.h"

namespace {

using namespace scanvale;

std::string WrittenBack(const SitePlan& plan) {
  std::ostringstream csv;
  CsvRecordWriter writer(csv, {"mac", "mode", "ip", "netmask", "gateway", "dns"});
  for (const SitePlanRow& row : plan.rows)
    writer.Row({row.mac, row.type == NetworkType::kDhcp ? "dhcp" : "static", row.ip, row.netmask,
                row.gateway, row.dns});
  return csv.str();
}

bool SameRows(const SitePlan& a, const SitePlan& b) {
  if (a.rows.size() != b.rows.size()) return false;
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    const SitePlanRow& x = a.rows[i];
    const SitePlanRow& y = b.rows[i];
    if (x.mac != y.mac || x.type != y.type || x.ip != y.ip || x.netmask != y.netmask ||
        x.gateway != y.gateway || x.dns != y.dns)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SitePlan plan;
  std::vector<std::string> errors;
  if (!ParseSitePlan(text, plan, errors)) {
    if (errors.empty()) __builtin_trap();
    return 0;
  }
  if (plan.rows.size() > kMaxPlanRows) __builtin_trap();
  for (const SitePlanRow& row : plan.rows)
    if (!IsMacText(row.mac)) __builtin_trap();

  SitePlan again;
  if (!ParseSitePlan(WrittenBack(plan), again, errors) || !SameRows(plan, again)) __builtin_trap();
  return 0;
}
