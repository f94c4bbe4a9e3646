#pragma once
// New network settings for a set of found devices, however they were given (one device's
// values, a site plan, serial assignment), as rows of the batch dialog, and the checks every
// row must pass before anything is sent.

#include <cstddef>
#include <list>
#include <string>
#include <vector>

#include "language/messages.h"
#include "netconfig/batch_rows.h"
#include "netconfig/net_form_apply.h"
#include "netconfig/site_plan.h"
#include "protocol/device_table.h"

namespace scanvale {

struct PlannedRow {
  int gridRow = 0;  // the device's row in the main grid
  int line = 0;     // the plan line it came from; 0 when it came from no plan
  NetworkType type = NetworkType::kStatic;
  // The device's columns as the batch dialog fills them, with the new address in column 3
  // (empty: the device keeps its own) and the new gateway, netmask and DNS in 4 to 6.
  BatchRow row;
};

// A row for the device of grid row `gridRow`, its values unchanged. False when the row shows
// no device of the table.
bool PlannedRowFor(const DeviceTable& table, int gridRow, NetworkType type, PlannedRow& out);

// The address the package carries: the new one, else the device's own.
std::string PackageAddressOf(const PlannedRow& row);

// The row as the single-device dialog's fields would hold it.
NetFormFields FieldsOfRow(const PlannedRow& row);

struct PlanMatch {
  std::vector<PlannedRow> rows;       // in grid order
  std::vector<std::string> notFound;  // the MACs of plan rows no grid row shows, as written
};

// Every grid row whose MAC (in any letter case) a plan row names gets that plan row's values;
// its empty cells keep the device's.
PlanMatch MatchSitePlan(const DeviceTable& table, const SitePlan& plan);

struct RowRefusal {
  std::size_t index = 0;  // into the rows checked
  std::string reason;     // the dialogs' text, on one line
  bool operator==(const RowRefusal&) const = default;
};

// The single-device dialog's checks for every row, as if each value had been typed into its
// field and Apply pressed: a static row's fields as on leaving them (an address inet_addr
// accepts, the gateway inside the subnet), Apply's netmask form and fourth-octet test, the new
// address against the other devices of the table, and against the new address of every other
// row. Each refused row once, with its first reason, in row order.
std::vector<RowRefusal> CheckPlannedRows(const MessageTexts& texts,
                                         const std::vector<PlannedRow>& rows,
                                         const std::list<tComUnitInfo>& devices);

// A notice's text on one line: its line breaks (and the blank before one) become one blank.
std::string OneLine(const std::string& text);

}  // namespace scanvale
