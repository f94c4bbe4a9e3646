// The three decoders of a search run over what a device or relay sends: one adapter's stored
// reply (512 bytes kept, 511 Base64 characters decoded), the all-adapters datagram (decoded
// whole, first package read) and the TCP relay's answer (one Base64 text of many packages).
// The first byte chooses whether the rest is taken as it arrived, or as package text that is
// first put on the wire as a device would, so that the package walk is reached deeply.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "discovery/search_paths.h"
#include "protocol/control_package.h"

namespace {

using namespace scanvale;

// Every grid row a decoder wrote shows a device of its table, found again by IP and MAC.
void CheckTable(const DeviceTable& table, int newDevices) {
  if (newDevices < 0 || static_cast<std::size_t>(newDevices) != table.m_DeviceList.size())
    __builtin_trap();
  if (table.grid.DeviceRowCount() > newDevices) __builtin_trap();
  for (int r = 1; r <= table.grid.DeviceRowCount(); ++r)
    if (!table.FindByRow(r)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = (data[0] & 1) ? EncodeWire(rest) : std::string(rest);

  // A store is 2 MB of slots: one serves 4000 inputs.
  static ReplyStore* store = new ReplyStore;
  if (store->Full()) {
    delete store;
    store = new ReplyStore;
  }
  store->Add(text);
  const std::string_view slot = store->Slot(store->Count() - 1);
  if (slot.size() > kReplySlotSize) __builtin_trap();
  DeviceTable one;
  CheckTable(one, DecodeStoredReply(slot, one));

  DeviceTable all;
  const int first = DecodeDatagramFirstPackage(text, all);
  if (first > 1) __builtin_trap();  // only the first package of a datagram is read
  CheckTable(all, first);

  DeviceTable relay;
  CheckTable(relay, DecodeRelayAnswer(text, relay));
  return 0;
}
