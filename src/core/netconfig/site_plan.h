#pragma once
// A site plan: the new network settings of many devices, one CSV row per device, as an
// installer keeps them in a spreadsheet.
//
//   mac,mode,ip,netmask,gateway,dns
//   00:1A:6E:10:00:40,static,198.18.1.50,255.255.255.0,198.18.1.254,198.18.0.53
//   00:1A:6E:10:00:41,dhcp,,,,
//
// RFC 4180 (quoted fields, CR LF or LF line ends). The header names the columns in any order
// and letter case: `mac` is required, `mode` (static or dhcp, static when empty), `ip`,
// `netmask`, `gateway` and `dns` are optional; an empty cell keeps the device's value.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "netconfig/net_form_apply.h"

namespace scanvale {

// A plan is typed by hand for a site, not generated without end: anything larger is refused
// rather than read into memory.
inline constexpr std::size_t kMaxPlanBytes = 1u << 20;
inline constexpr std::size_t kMaxPlanRows = 4000;

struct SitePlanRow {
  int line = 0;  // the line of the file the row starts on, from 1
  std::string mac;
  NetworkType type = NetworkType::kStatic;
  std::string ip, netmask, gateway, dns;  // empty: the device keeps its value
};

struct SitePlan {
  std::vector<SitePlanRow> rows;
};

// Reads a plan. On failure `errors` holds one text per fault, each naming its line
// ("line 4: ..."); a fault in the file's form (no header, an unknown column, an open quote,
// too large) stops the reading, a fault in a row is reported beside those of the other rows.
bool ParseSitePlan(std::string_view text, SitePlan& plan, std::vector<std::string>& errors);

// The same from a file, of at most kMaxPlanBytes.
bool ReadSitePlanFile(const std::string& path, SitePlan& plan, std::vector<std::string>& errors);

// Six two-digit hexadecimal groups joined by colons, as devices write their MAC.
bool IsMacText(std::string_view text);

}  // namespace scanvale
