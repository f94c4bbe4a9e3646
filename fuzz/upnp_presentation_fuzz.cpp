// A UPnP root device's texts, as its description document gives them, into a grid record: the
// maker filter, the name rules and the presentation URL's host and port. Lines of the input
// are the nineteen texts in their order; the whole input is also read as one URL. Whatever a
// device writes, the record's fields stay within their widths and terminated, and host and
// port are cut from the URL itself.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/upnp_devices.h"

namespace {

using namespace scanvale;

DeviceInformationContainer FromLines(std::string_view text) {
  DeviceInformationContainer device;
  for (int i = 0; i < kUpnpTextCount && !text.empty(); ++i) {
    const std::size_t end = text.find('\n');
    device.Set(static_cast<UpnpText>(i), text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return device;
}

template <std::size_t N>
void CheckField(const char (&field)[N]) {
  if (std::memchr(field, '\0', N) == nullptr) __builtin_trap();
}

void CheckRecord(const tComUnitInfo& r) {
  CheckField(r.model);
  CheckField(r.proj);
  CheckField(r.name);
  CheckField(r.ip);
  CheckField(r.trigger_port);
  CheckField(r.netmask);
  CheckField(r.gateway);
  CheckField(r.dns);
  CheckField(r.mac);
  CheckField(r.dev);
  CheckField(r.note);
  CheckField(r.idpw);
  CheckField(r.vendor);
  if (std::strcmp(r.mac, "NULL") != 0 || std::strcmp(r.netmask, "NULL") != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string ip, port;
  if (ParsePresentationUrl(text, ip, port)) {
    if (text.find(ip) == std::string_view::npos) __builtin_trap();
    if (port != "80" && text.find(":" + port + "/") == std::string_view::npos) __builtin_trap();
    if (ip.find('/') != std::string::npos) __builtin_trap();
  }

  const DeviceInformationContainer device = FromLines(text);
  tComUnitInfo record;
  const bool made = MakeUpnpRecord(device, record);
  if (made) {
    CheckRecord(record);
    if (!KeepUpnpDevice(device)) __builtin_trap();
    const std::string_view url = device[kUpnpPresentationURL];
    if (!ParsePresentationUrl(url, ip, port)) __builtin_trap();
    const std::string cut = ip.substr(0, sizeof record.ip - 1);
    if (std::memcmp(record.ip, cut.data(), cut.size()) != 0) __builtin_trap();
  }
  const std::vector<tComUnitInfo> records = MakeUpnpRecords({device, device});
  if (records.size() != (made ? 2u : 0u)) __builtin_trap();
  return 0;
}
