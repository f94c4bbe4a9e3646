#pragma once
// Which devices an upgrade or configuration upload serves, taken from the main grid the way
// the upgrade dialog takes them: with several selected rows every device of the table that a
// selected row shows, in device-table order; otherwise the current row's device. Rows that
// only UPnP found (their MAC reads "NULL") are left out: no upload path reaches them.

#include <string_view>
#include <vector>

#include "maintenance/upgrade_types.h"
#include "protocol/device_table.h"

namespace scanvale {

// A device of the run and the grid row it was taken from.
struct tUpgradeDevice {
  tMultiSelectInfo info;
  int row = 0;
};

// The devices of a multi-device run, in device-table order, each with its row.
std::vector<tUpgradeDevice> UpgradeDevices(const DeviceTable& table,
                                           const std::vector<tRowSelected>& selectedRows);

// The same list without the rows: v_MultiSelectInfo.
std::vector<tMultiSelectInfo> MultiSelectInfo(const DeviceTable& table,
                                              const std::vector<tRowSelected>& selectedRows);

// The device of a one-device run: the record of `row` (by its IP and MAC cells). Empty ip
// and port when the row has no record or shows a UPnP-only device.
tMultiSelectInfo SingleSelectInfo(const DeviceTable& table, int row);

bool IsUpnpOnlyMac(std::string_view macCell);

}  // namespace scanvale
