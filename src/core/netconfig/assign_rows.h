#pragma once
// Serial assignment over chosen devices: the batch dialog's Assign IP from a start address,
// then, when given, Assign Gateway, Netmask and DNS, and OK's checks, all over the same rows
// the dialog would hold.

#include <string>
#include <vector>

#include "language/messages.h"
#include "netconfig/plan_rows.h"
#include "protocol/device_table.h"

namespace scanvale {

// Dotted addresses; an empty gateway, netmask or DNS is not assigned.
struct AssignValues {
  std::string start;
  std::string gateway, netmask, dns;
};

struct AssignedRows {
  std::vector<PlannedRow> rows;          // static rows, in the order of `gridRows`
  std::vector<std::string> valueRefused;  // a value refused whatever the rows
  std::vector<RowRefusal> refused;       // rows that cannot be sent as assigned
  bool Ok() const { return valueRefused.empty() && refused.empty(); }
};

// Addresses go to the rows in the order given, skipping every address a device of the table
// has and the network and broadcast addresses of each row's subnet. A row left without an
// address (the third octet ran past 255) is refused. Gateway and netmask are each checked
// against the other's current value, so moving to a new subnet may need the netmask first:
// when both are given and gateway-then-netmask is refused, netmask-then-gateway is tried, and
// the first order's refusals are reported when both are.
AssignedRows AssignAddresses(const MessageTexts& texts, const DeviceTable& table,
                             const std::vector<int>& gridRows, const AssignValues& values);

}  // namespace scanvale
