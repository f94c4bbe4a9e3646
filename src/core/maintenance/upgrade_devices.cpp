/*
 * Picks upload targets from the grid. UpgradeDevices pairs every table device with every selected
 * row whose IP and MAC cells show it, and MultiSelectInfo keeps only the infos of that list.
 * SingleSelectInfo looks up the record of one row. Rows whose MAC cell contains "NULL" are dropped
 * in both paths.
 */
#include "maintenance/upgrade_devices.h"

#include <string>

namespace scanvale {

// A substring test, so any MAC cell containing "NULL" counts, not only one that equals it.
bool IsUpnpOnlyMac(std::string_view macCell) { return macCell.find("NULL") != std::string::npos; }

std::vector<tUpgradeDevice> UpgradeDevices(const DeviceTable& table,
                                           const std::vector<tRowSelected>& selectedRows) {
  std::vector<tUpgradeDevice> devices;
  for (const tComUnitInfo& device : table.m_DeviceList) {
    // No row is marked as served here, so a row selected twice gives its device twice.
    for (const tRowSelected& selected : selectedRows) {
      const std::string& ip = table.grid.Cell(kColIp, selected.row);
      const std::string& mac = table.grid.Cell(kColMac, selected.row);
      if (ip != FieldText(device.ip) || mac != FieldText(device.mac) || IsUpnpOnlyMac(mac))
        continue;
      // The port comes from the device record's trigger_port, not from the grid's port cell.
      devices.push_back({{ip, std::string(FieldText(device.trigger_port)), 1}, selected.row});
    }
  }
  return devices;
}

std::vector<tMultiSelectInfo> MultiSelectInfo(const DeviceTable& table,
                                              const std::vector<tRowSelected>& selectedRows) {
  std::vector<tMultiSelectInfo> infos;
  for (tUpgradeDevice& device : UpgradeDevices(table, selectedRows))
    infos.push_back(std::move(device.info));
  return infos;
}

tMultiSelectInfo SingleSelectInfo(const DeviceTable& table, int row) {
  tMultiSelectInfo info;
  const std::string& rowIp = table.grid.Cell(kColIp, row);
  const std::string& rowMac = table.grid.Cell(kColMac, row);
  if (const tComUnitInfo* device = table.FindByIpMac(rowIp, rowMac);
      device && !IsUpnpOnlyMac(rowMac)) {
    info.ip = std::string(FieldText(device->ip));
    info.port = std::string(FieldText(device->trigger_port));
  }
  return info;
}

}  // namespace scanvale
