#pragma once
// The device list of a DeviceTable, one row per grid row in grid order, as the CLI's search
// prints it and as the window exports it.
//
// A row is what the grid shows: its Model to MAC cells, the other fields of the row's record
// (the first entry with the row's IP and MAC, found through one index, so a long list stays
// linear), and the Firmware column's text. A row whose record is not found keeps its cells;
// its other fields are empty.
//
//   table  Model Project Name IP Port Netmask MAC, and Firmware when any row has a text there
//   csv    Model,Project,Name,IP,Port,Netmask,MAC,Gateway,DNS,Dev,Note,IDPW,Vendor,Firmware
//   json   the thirteen field names of the record, then "firmware"

#include <iosfwd>
#include <vector>

#include "output/table_writers.h"
#include "protocol/device_table.h"

namespace scanvale {

// Per grid row: the thirteen fields in record order, then the Firmware text.
std::vector<TextRow> DeviceListRows(const DeviceTable& table);

void WriteDeviceList(std::ostream& out, OutputFormat format, const DeviceTable& table);

}  // namespace scanvale
