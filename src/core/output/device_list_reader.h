#pragma once
// Reads back the device list that `scanvale-cli search --format json` writes, so that a site
// is searched once and acted on many times. The file may have been edited or may come from
// anywhere: it is read with limits, every value is cut to its field's width, and anything
// that is not an array of objects of strings is refused with the place where it went wrong.
//
//   std::vector<ListedDevice> devices;
//   std::string error;
//   if (!ReadDeviceList(text, devices, error)) ...   // error: "line 3: expected ':'"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/device_record.h"

namespace scanvale {

struct ListedDevice {
  tComUnitInfo record{};
  std::string firmware;
};

inline constexpr std::size_t kMaxDeviceListBytes = 64u << 20;
inline constexpr std::size_t kMaxListedDevices = 100000;

// Members named like the record's fields fill them; "firmware" is kept; other members are
// ignored, missing ones stay empty.
bool ReadDeviceList(std::string_view json, std::vector<ListedDevice>& devices,
                    std::string& error);

}  // namespace scanvale
