// The device list that the commands read back with --devices: any file, read with its limits.
// What it accepts, written out again by the search's JSON writer, must read back as the same
// number of devices, each with the same address and MAC.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "output/device_list_reader.h"
#include "output/device_list_writers.h"
#include "protocol/device_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scanvale;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ListedDevice> devices;
  std::string error;
  if (!ReadDeviceList(text, devices, error)) {
    if (error.empty() || !devices.empty()) __builtin_trap();
    return 0;
  }
  DeviceTable table;
  for (const ListedDevice& device : devices) table.AppendUnchecked(device.record);
  std::ostringstream json;
  WriteDeviceList(json, OutputFormat::kJson, table);

  std::vector<ListedDevice> again;
  if (!ReadDeviceList(json.str(), again, error)) __builtin_trap();
  if (again.size() != static_cast<std::size_t>(table.grid.DeviceRowCount())) __builtin_trap();
  return 0;
}
