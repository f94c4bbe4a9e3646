// The UPnP search against simulated root devices on all three lab segments: the AXIS and
// Vivotek roots are kept with all nineteen texts, the others dropped, broken and large
// description documents neither stop nor stall the search, and the rows reach the grid; a
// description over its bound, or one that never ends, drops its device and nothing else.

#include <gtest/gtest.h>

#include <chrono>
#include <array>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "discovery/upnp_description_fetch.h"
#include "discovery/upnp_engine.h"
#include "protocol/diag_log.h"
#include "support/devsim.h"
#include "support/lab_guard.h"

namespace scanvale {
namespace {

using namespace std::chrono_literals;
using testing::DevSim;

// Builds the simulator's site as JSON with eight root devices across links 0, 1 and 2. The closing
// and reopening of the raw strings splices the 6000-character text into the huge device's
// model_description. The test below expects exactly four to be kept: axis-door, axis-huge,
// axis-nopath and vivotek-yard. The Other Corp router, the "Axis" mixed-case one, the truncated
// XML and the silent device are all expected to be absent.
std::string Site() {
  // 6000 'D's, well past the text bound: the first test expects kUpnpTextMax of them in the
  // description text and 63 in the grid's name cell.
  const std::string longDescription(6000, 'D');
  return R"json({"upnp_devices": [
    {"ip": "198.18.1.50", "link": 0, "port": 49152, "udn": "uuid:axis-door",
     "device_type": "urn:schemas-upnp-org:device:Basic:1",
     "friendly_name": "AXIS 211 - 00408C1850", "manufacturer": "AXIS",
     "manufacturer_url": "http://www.axis.example/", "model_description": "AXIS 211 Network Camera",
     "model_name": "AXIS 211", "model_number": "211", "model_url": "http://www.axis.example/211",
     "serial_number": "00408C1850", "upc": "012345678905",
     "presentation_url": "http://198.18.1.50/",
     "icons": [{"mimetype": "image/png", "width": 48, "height": 48, "depth": 24, "url": "/icon48.png"},
               {"mimetype": "image/gif", "width": 32, "height": 32, "depth": 8, "url": "/icon32.gif"}],
     "services": [{"type": "urn:schemas-upnp-org:service:Basic:1"},
                  {"type": "urn:axis-example:service:Ptz:1"},
                  {"type": "urn:axis-example:service:Io:1"}],
     "children": [{"udn": "uuid:axis-door-io", "friendly_name": "io", "manufacturer": "AXIS",
                   "model_name": "io", "device_type": "urn:axis-example:device:Io:1"},
                  {"udn": "uuid:axis-door-ptz", "friendly_name": "ptz", "manufacturer": "AXIS",
                   "model_name": "ptz", "device_type": "urn:axis-example:device:Ptz:1"}]},
    {"ip": "198.18.2.51", "link": 1, "port": 49153, "udn": "uuid:vivotek-yard",
     "friendly_name": "FD8134 (198.18.2.51)", "manufacturer": "Vivotek",
     "model_name": "FD8134", "presentation_url": "http://198.18.2.51:8080/index.html",
     "services": [{"type": "urn:schemas-upnp-org:service:Basic:1"}],
     "children": [{"udn": "uuid:vivotek-yard-sub", "friendly_name": "sub", "manufacturer": "Vivotek",
                   "model_name": "sub"}]},
    {"ip": "198.18.3.52", "link": 2, "port": 49154, "udn": "uuid:axis-nopath",
     "friendly_name": "no path", "manufacturer": "AXIS", "model_name": "P1",
     "model_description": "no path", "presentation_url": "http://198.18.3.52"},
    {"ip": "198.18.4.53", "link": 2, "port": 49155, "udn": "uuid:other-router",
     "friendly_name": "router (home)", "manufacturer": "Other Corp", "model_name": "R1",
     "presentation_url": "http://198.18.4.53/"},
    {"ip": "198.18.1.54", "link": 0, "port": 49156, "udn": "uuid:mixed-case",
     "friendly_name": "Axis mixed", "manufacturer": "Axis", "model_name": "M",
     "presentation_url": "http://198.18.1.54/"},
    {"ip": "198.18.1.55", "link": 0, "port": 49157, "udn": "uuid:broken",
     "description_raw": "<root><device><manufacturer>AXIS</manufact"},
    {"ip": "198.18.2.56", "link": 1, "port": 49158, "udn": "uuid:axis-huge",
     "friendly_name": "huge", "manufacturer": "AXIS", "model_name": "H",
     "model_description": ")json" + longDescription + R"json(", "pad_bytes": 250000,
     "presentation_url": "http://198.18.2.56:81/"},
    {"ip": "198.18.1.57", "link": 0, "port": 49159, "udn": "uuid:silent",
     "friendly_name": "silent", "manufacturer": "AXIS", "model_name": "S", "silent": true,
     "presentation_url": "http://198.18.1.57/"}
  ]})json";
}

// Test double for the result window. The engine reads and writes `state` through UpnpWindowState,
// gets empty texts, and each change notification adds one to `changes`.
struct Window : UpnpResultWindow {
  SearchWindowState state;
  int changes = 0;
  SearchWindowState& UpnpWindowState() override { return state; }
  UpnpTexts UpnpCurrentTexts() override { return {}; }
  void UpnpWindowStateChanged() override { ++changes; }
};

// A std::map keyed by UDN sorts the devices, so the expected UDN lists below are in byte order,
// not in site order. A repeated UDN keeps the last device seen.
std::map<std::string, DeviceInformationContainer> ByUdn(
    const std::vector<DeviceInformationContainer>& devices) {
  std::map<std::string, DeviceInformationContainer> out;
  for (const auto& d : devices) out[d[kUpnpUniqueDeviceName]] = d;
  return out;
}

TEST(UpnpSearchLab, KeepsAxisAndVivotekRootsWithAllTheirTexts) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(Site());
  ASSERT_TRUE(sim.running());

  // The window and the dispatcher outlive the engine, whose threads use them.
  Window window;
  window.state.table.projFilter = "ALL";
  QueueDispatcher dispatcher;
  CPortForwardEngine engine;
  // A 3 s search window. The 8 s limit checked below means the broken, padded and silent devices
  // may add only a few seconds beyond it.
  engine.options.window = 3000ms;

  const auto start = std::chrono::steady_clock::now();
  // 1 means the search thread started. A second call while that search runs must start nothing,
  // which SearchThreadsStarted confirms below.
  ASSERT_EQ(engine.SearchDevices(&window), 1);
  EXPECT_EQ(engine.SearchDevices(&window), 0);  // no second engine thread
  // Results reach the window through the dispatcher's queue. The loop below drains that queue on
  // this thread.
  ASSERT_EQ(engine.StartResultThread(dispatcher, window), 1);
  // Pumps the dispatcher in 50 ms slices until the engine is idle. The 20 s cap only keeps a hung
  // search from blocking the run, and the 8 s check is the real limit.
  while (engine.Busy() && std::chrono::steady_clock::now() - start < 20s)
    dispatcher.RunPending(50ms);
  const auto spent = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(engine.Busy());
  EXPECT_LT(spent, 8s);
  EXPECT_EQ(engine.SearchThreadsStarted(), 1);

  const auto found = ByUdn(engine.Results());
  std::vector<std::string> udns;
  for (const auto& [udn, _] : found) udns.push_back(udn);
  EXPECT_EQ(udns, (std::vector<std::string>{"uuid:axis-door", "uuid:axis-huge", "uuid:axis-nopath",
                                            "uuid:vivotek-yard"}));

  ASSERT_EQ(found.count("uuid:axis-door"), 1u);
  const DeviceInformationContainer& door = found.at("uuid:axis-door");
  const std::array<std::string, kUpnpTextCount> expected = {
      "Yes: 2 children",
      "AXIS 211 Network Camera",
      "AXIS 211 - 00408C1850",
      "Yes",
      "http://198.18.1.50:49152/icon32.gif",
      "Yes",
      "AXIS",
      "http://www.axis.example/",
      "AXIS 211",
      "211",
      "http://www.axis.example/211",
      "This is a topmost device",
      "http://198.18.1.50/",
      "This is a topmost device",
      "00408C1850",
      "Yes: 3services",
      "urn:schemas-upnp-org:device:Basic:1",
      "uuid:axis-door",
      "012345678905"};
  // The streamed index names which of the texts differs when one fails.
  for (int i = 0; i < kUpnpTextCount; ++i) EXPECT_EQ(door.texts[i], expected[i]) << "text " << i;

  ASSERT_EQ(found.count("uuid:vivotek-yard"), 1u);
  const DeviceInformationContainer& yard = found.at("uuid:vivotek-yard");
  // One child or one service gets the "One" wording. A device with no icons and no serial number
  // gets empty texts for them.
  EXPECT_EQ(yard[kUpnpChildren], "Yes: One child");
  EXPECT_EQ(yard[kUpnpServices], "Yes: One service");
  EXPECT_EQ(yard[kUpnpIconURL], "");
  EXPECT_EQ(yard[kUpnpSerialNumber], "");
  ASSERT_EQ(found.count("uuid:axis-huge"), 1u);
  // The 6000 'D's are cut to kUpnpTextMax characters.
  EXPECT_EQ(found.at("uuid:axis-huge")[kUpnpDescription], std::string(kUpnpTextMax, 'D'));
  // With no children and no services, both texts take the "No: Zero" form.
  EXPECT_EQ(found.at("uuid:axis-nopath")[kUpnpChildren], "No: Zero children");
  EXPECT_EQ(found.at("uuid:axis-nopath")[kUpnpServices], "No: Zero services");

  // Rows: the door, the yard and the huge one; the device without a path makes none.
  const DeviceGrid& grid = window.state.table.grid;
  ASSERT_EQ(grid.DeviceRowCount(), 3);
  std::map<std::string, GridRow> rows;
  // Rows 1 to 3 are keyed by their IP cell, so the checks do not depend on the order the grid
  // holds them in.
  for (int r = 1; r <= 3; ++r) rows[grid.Cell(kColIp, r)] = grid.Row(r);
  EXPECT_EQ(rows["198.18.1.50"], (GridRow{"Axis 200 Series", "Axis 200 Series",
                                          "AXIS 211 Network Camera", "198.18.1.50", "80", "NULL",
                                          "NULL", ""}));
  EXPECT_EQ(rows["198.18.2.51"], (GridRow{"VivoTek 7000 Series", "VivoTek 7000 Series", "FD8134 ",
                                          "198.18.2.51", "8080", "NULL", "NULL", ""}));
  EXPECT_EQ(rows["198.18.2.56"][kColName], std::string(63, 'D'));
  EXPECT_EQ(rows["198.18.2.56"][kColPort], "81");
  // With three rows, the label counts them and both buttons are enabled. The empty-site test
  // expects button2 disabled at zero.
  EXPECT_EQ(window.state.label1, "3 device(s) found!");
  EXPECT_TRUE(window.state.button1.enabled);
  EXPECT_TRUE(window.state.button2.enabled);
  EXPECT_EQ(window.state.table.m_DeviceList.size(), 3u);
}

// The only device is from Other Corp, so nothing is kept. The 1500 ms window must end the search
// within 5 s.
TEST(UpnpSearchLab, AnEmptySiteEndsWithinTheWindowAndAddsNothing) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(R"json({"upnp_devices": [{"ip": "198.18.1.60", "link": 0, "manufacturer": "Other Corp",
                 "friendly_name": "printer", "model_name": "P", "presentation_url": "http://198.18.1.60/"}]})json");
  ASSERT_TRUE(sim.running());
  Window window;
  window.state.table.projFilter = "UPNP";
  QueueDispatcher dispatcher;
  CPortForwardEngine engine;
  engine.options.window = 1500ms;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(engine.SearchDevices(&window), 1);
  ASSERT_EQ(engine.StartResultThread(dispatcher, window), 1);
  while (engine.Busy() && std::chrono::steady_clock::now() - start < 20s)
    dispatcher.RunPending(50ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(engine.Results().empty());
  EXPECT_EQ(window.state.table.grid.DeviceRowCount(), 0);
  EXPECT_EQ(window.state.label1, "0 device(s) found!");
  EXPECT_FALSE(window.state.button2.enabled);
  // The search did ask on every segment.
  const auto searches = sim.WaitForRecords(3, 1s, [](const testing::DevSimRecord& r) {
    return r.proto == "udp" && r.dst == "239.255.255.250:1900" &&
           r.bytes.find("upnp:rootdevice") != std::string::npos;
  });
  std::set<int> links;
  for (const auto& r : searches) links.insert(r.link);
  EXPECT_EQ(links, (std::set<int>{0, 1, 2}));
}

// True when one line of the recent diagnostic log holds both substrings, in either order.
bool Logged(const std::string& first, const std::string& second) {
  for (const std::string& line : DiagLog::Recent())
    if (line.find(first) != std::string::npos && line.find(second) != std::string::npos)
      return true;
  return false;
}

// Calls FindUpnpRootDevices directly, with no engine, dispatcher or window.
TEST(UpnpSearchLab, DescriptionsOverTheBoundDropTheirDeviceAndNothingElse) {
  SCANVALE_REQUIRE_LAB();
  // Padding equal to kUpnpDescriptionMaxBytes. With the rest of the description document around
  // it, axis-over's document is expected to pass the bound.
  const std::string justOver = std::to_string(kUpnpDescriptionMaxBytes);
  DevSim sim(R"json({"upnp_devices": [
    {"ip": "198.18.1.70", "link": 0, "port": 49170, "udn": "uuid:axis-fine", "manufacturer": "AXIS",
     "model_description": "fine", "presentation_url": "http://198.18.1.70/"},
    {"ip": "198.18.1.71", "link": 0, "port": 49171, "udn": "uuid:axis-endless",
     "manufacturer": "AXIS", "description_endless": true},
    {"ip": "198.18.2.72", "link": 1, "port": 49172, "udn": "uuid:axis-over", "manufacturer": "AXIS",
     "model_description": "over", "presentation_url": "http://198.18.2.72/",
     "pad_bytes": )json" + justOver + R"json(},
    {"ip": "198.18.3.73", "link": 2, "port": 49173, "udn": "uuid:vivotek-fine",
     "manufacturer": "Vivotek", "friendly_name": "FD9 (x)", "presentation_url": "http://198.18.3.73/"}
  ]})json");
  ASSERT_TRUE(sim.running());
  // Clears the log first, so Logged sees only lines from this search.
  DiagLog::ClearRecent();

  // The stop flag is never set here, so the search runs until it ends on its own.
  std::atomic<bool> stop{false};
  UpnpSearchOptions options;
  options.window = 3000ms;
  std::vector<DeviceInformationContainer> devices;
  const auto start = std::chrono::steady_clock::now();
  // Expects 0 even though two devices are dropped: an oversized or endless description fails only
  // its own device.
  ASSERT_EQ(FindUpnpRootDevices(options, stop, devices), 0);
  // Under 6 s with a 3 s window, so the endless description must be cut at the bound rather than
  // read until some long timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);

  const auto found = ByUdn(devices);
  std::vector<std::string> udns;
  for (const auto& [udn, _] : found) udns.push_back(udn);
  EXPECT_EQ(udns, (std::vector<std::string>{"uuid:axis-fine", "uuid:vivotek-fine"}));
  // Guarded so that a missing device shows up as the UDN list failure above, not as an exception
  // from at().
  if (found.count("uuid:axis-fine")) {
    EXPECT_EQ(found.at("uuid:axis-fine")[kUpnpDescription], "fine");
    EXPECT_EQ(found.at("uuid:axis-fine")[kUpnpPresentationURL], "http://198.18.1.70/");
  }
  // Both drop lines must name the device's UDN, its description URL (address, port and
  // "/description.xml") and this bound.
  const std::string bound = "larger than " + std::to_string(kUpnpDescriptionMaxBytes) + " bytes";
  EXPECT_TRUE(Logged("uuid:axis-endless at http://198.18.1.71:49171/description.xml dropped", bound));
  EXPECT_TRUE(Logged("uuid:axis-over at http://198.18.2.72:49172/description.xml dropped", bound));
}

}  // namespace
}  // namespace scanvale
