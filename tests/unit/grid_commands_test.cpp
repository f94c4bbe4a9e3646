/*
 * Tests the grid-side rules with no device attached. These cover which popup commands a row offers
 * for each kind of device and selection, and how a browse URL is built from a row's IP and port.
 * They also cover how start column widths become ratios that are scaled on resize, with optional
 * minimum widths, and how DecideCellPaint picks a cell's look and text from the selection state.
 * Each test fills a DeviceTable or DeviceGrid, then calls the function under test with a grid row,
 * where row 1 is the first device and row 0 holds header text.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "grid/browse_url.h"
#include "grid/cell_paint.h"
#include "grid/column_ratios.h"
#include "grid/popup_rules.h"
#include "protocol/diag_log.h"

namespace scanvale {
namespace {

// Builds one found-device record with model M1. The defaults give every device a usable IP, port
// 80, MAC and netmask, so most cases vary only the project and the name.
tComUnitInfo Device(const char* proj, const char* name, const char* ip = "198.18.1.10",
                    const char* port = "80", const char* mac = "00:0F:7C:00:00:10",
                    const char* netmask = "255.255.255.0") {
  return MakeRecord({{Field::model, "M1"}, {Field::proj, proj}, {Field::name, name},
                     {Field::ip, ip}, {Field::trigger_port, port}, {Field::netmask, netmask},
                     {Field::mac, mac}});
}

// The expected flags show that recorders are recognised by "NVR" or "DVR" in the name or as the
// project, and that the match is case-sensitive. They also show that VDS and TESTER projects lose
// restart as well, and that a row whose MAC and netmask are "NULL" loses network setup.
TEST(PopupRules, CommandsPerDeviceKind) {
  const struct {
    const char* what;
    tComUnitInfo device;
    bool upgrade, factoryDefault, restart, networkSetup;
  } cases[] = {
      {"camera", Device("IP-Cam", "Lobby"), true, true, true, true},
      {"megapixel camera", Device("MegaPixelCamera", "Gate"), true, true, true, true},
      {"recorder by name NVR", Device("IP-Cam", "NVR-16"), false, false, true, true},
      {"recorder by name DVR", Device("Hybrid", "Back DVR"), false, false, true, true},
      {"recorder by project DVR", Device("DVR", "Store"), false, false, true, true},
      {"project NVR", Device("NVR", "Store"), false, false, true, true},
      {"video server project VDS", Device("VDS", "Door"), false, false, false, true},
      {"tester", Device("TESTER", "Bench"), false, false, false, true},
      {"recorder that is also a VD project", Device("VDS", "NVR-4"), false, false, false, true},
      {"case matters: nvr is no recorder", Device("IP-Cam", "nvr"), true, true, true, true},
      {"UPnP-only row", Device("UPnP", "Router", "198.18.1.10", "80", "NULL", "NULL"), false, false,
       false, false},
  };
  // Each case gets a fresh table holding one device, queried as row 1 with a selection count of 1.
  // That single selection is why batch setup stays off and browse and detail stay on in every
  // case.
  for (const auto& c : cases) {
    DeviceTable table;
    table.AddFoundDevice(c.device);
    const PopupMenuState p = PopupRulesFor(table, 1, 1);
    EXPECT_EQ(p.softwareUpgradeVisible, c.upgrade) << c.what;
    // The configuration upload entry is expected to follow the software upgrade entry in every
    // case.
    EXPECT_EQ(p.configFileUploadVisible, c.upgrade) << c.what;
    EXPECT_EQ(p.factoryDefaultVisible, c.factoryDefault) << c.what;
    EXPECT_EQ(p.restartDeviceVisible, c.restart) << c.what;
    EXPECT_EQ(p.networkSetupEnabled, c.networkSetup) << c.what;
    EXPECT_FALSE(p.batchNetworkSetup) << c.what;
    EXPECT_TRUE(p.browseEnabled && p.detailInfoEnabled) << c.what;
  }
}

// With the same row but a count of 2, the menu switches to batch network setup, and the commands
// that need one device are disabled.
TEST(PopupRules, BatchAndMissingRecord) {
  DeviceTable table;
  table.AddFoundDevice(Device("IP-Cam", "Lobby"));
  const PopupMenuState batch = PopupRulesFor(table, 1, 2);
  EXPECT_TRUE(batch.batchNetworkSetup);
  EXPECT_FALSE(batch.browseEnabled);
  EXPECT_FALSE(batch.detailInfoEnabled);

  // The table emptied under a filled grid: no device commands, netmask rule still decides.
  table.m_DeviceList.clear();
  const PopupMenuState orphan = PopupRulesFor(table, 1, 1);
  EXPECT_FALSE(orphan.softwareUpgradeVisible || orphan.factoryDefaultVisible ||
               orphan.restartDeviceVisible);
  EXPECT_TRUE(orphan.networkSetupEnabled);
}

// Any port text that is not wholly a number from 1 to 65535 falls back to 80 in these cases:
// blank, a word, trailing letters, 0 and 70000.
TEST(BrowseUrl, AddressAndPortRules) {
  EXPECT_EQ(WebPortOf("8080"), 8080);
  EXPECT_EQ(WebPortOf(" "), 80);
  EXPECT_EQ(WebPortOf("http"), 80);
  EXPECT_EQ(WebPortOf("80x"), 80);
  EXPECT_EQ(WebPortOf("0"), 80);
  EXPECT_EQ(WebPortOf("70000"), 80);

  DeviceTable table;
  table.AddFoundDevice(Device("IP-Cam", "A", "198.18.1.10", "8080"));
  table.AddFoundDevice(Device("IP-Cam", "B", "198.18.1.11", "web", "00:0F:7C:00:00:11"));
  table.AddFoundDevice(Device("IP-Cam", "C", "evil.example/x", "80", "00:0F:7C:00:00:12"));
  // The URL joins the row's IP with its port. Device B's port "web" fails the number rule, so its
  // URL carries :80.
  EXPECT_EQ(BrowseUrl(table, 1, 1).value_or(""), "http://198.18.1.10:8080");
  EXPECT_EQ(BrowseUrl(table, 2, 1).value_or(""), "http://198.18.1.11:80");
  EXPECT_FALSE(BrowseUrl(table, 3, 1)) << "a device's own text is no address";
  EXPECT_FALSE(BrowseUrl(table, 1, 0)) << "no release on the grid yet";
  EXPECT_FALSE(BrowseUrl(table, 9, 1)) << "row beyond the grid";
  table.m_DeviceList.clear();
  EXPECT_FALSE(BrowseUrl(table, 1, 1)) << "no record behind the row";
}

// The start widths sum to 870. Each ratio is width over that total, so column 0 gets 109/870 =
// 0.125287.
TEST(ColumnRatios, StartWidthsAndResize) {
  DiagLog::ClearRecent();
  const std::vector<int> start{109, 120, 169, 97, 27, 95, 142, 111};
  const std::vector<float> ratios = ComputeColumnRatios(start);
  ASSERT_EQ(ratios.size(), 8u);
  EXPECT_FLOAT_EQ(ratios[0], 109.0f / 870.0f);
  const auto log = DiagLog::Recent();
  // The log holds 16 lines. The first 8 give each width with the running sum (109, then 229, and
  // so on up to 870), and the next 8 give the width, the total and the ratio.
  ASSERT_EQ(log.size(), 16u);
  EXPECT_EQ(log[0], "Col[0] - (109, 109)\n");
  EXPECT_EQ(log[7], "Col[7] - (111, 870)\n");
  EXPECT_EQ(log[8], "Col[0] - (109, 870, 0.125287)\n");

  // The fourth argument is subtracted from the available width. At 870 with nothing subtracted,
  // truncation keeps every column within one pixel of its start width.
  const std::vector<int> same = ResizedColumnWidths(ratios, start, 870, 0);
  for (std::size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(same[i], start[i], 1) << i;
  const std::vector<int> wide = ResizedColumnWidths(ratios, start, 1760, 20);
  // At 1760 minus 20, column 0 gets 0.125287 × 1740, truncated toward zero (about 218).
  EXPECT_EQ(wide[0], static_cast<int>(ratios[0] * 1740.0f));
  EXPECT_EQ(*std::min_element(wide.begin(), wide.end()), wide[4]) << "Port stays narrowest";
  int sum = 0;
  for (int w : wide) sum += w;
  // Truncating each column can only lose pixels, so the sum never exceeds the width handed out.
  EXPECT_LE(sum, 1740);

  // A port needs 45 pixels: at the design's width it gets them from the others, in proportion.
  std::vector<int> minimums(8, 0);
  minimums[4] = 45;
  // At 926, the port column (index 4, start width 27) gets 27/870 × 926 ≈ 28.7, truncated to 28,
  // which is below its 45-pixel minimum.
  const std::vector<int> plain = ResizedColumnWidths(ratios, start, 926, 0);
  const std::vector<int> floored = ResizedColumnWidths(ratios, start, 926, 0, minimums);
  EXPECT_LT(plain[4], 45);
  EXPECT_EQ(floored[4], 45);
  int plainSum = 0, flooredSum = 0;
  const double plainSumOthers =
      std::accumulate(plain.begin(), plain.end(), 0.0) - static_cast<double>(plain[4]);
  for (std::size_t i = 0; i < start.size(); ++i) {
    plainSum += plain[i];
    flooredSum += floored[i];
    if (i != 4) {
      // The floor takes its 17 missing pixels from the other columns, each giving up a share
      // proportional to its own plain width.
      EXPECT_NEAR(floored[i], plain[i] - (45.0 - plain[4]) * plain[i] / plainSumOthers, 1.0) << i;
    }
  }
  EXPECT_EQ(flooredSum, plainSum);
  EXPECT_EQ(*std::min_element(floored.begin(), floored.end()), floored[4]) << "Port stays narrowest";
  // At 1740 the port already has 27/870 × 1740 = 54 pixels, above 45, so the minimums change
  // nothing.
  EXPECT_EQ(ResizedColumnWidths(ratios, start, 1760, 20, minimums), wide) << "wide: shares only";

  // All-zero widths give a zero total, so no ratios are produced. With no ratios, the start widths
  // come back unchanged.
  EXPECT_TRUE(ComputeColumnRatios({0, 0}).empty());
  EXPECT_EQ(ResizedColumnWidths({}, start, 2000, 0), start);
}

TEST(CellPaint, RulesInOrder) {
  DeviceGrid grid;
  // Only column 1 is filled, with "r0" to "r3". Column 0 stays empty, which is why its text is
  // expected as "".
  grid.SetRowCount(4);
  // Appending, not "r" + text: GCC 12 at -O3 takes that insert for an overlapping copy.
  for (int r = 0; r < 4; ++r) grid.SetCell(1, r, std::string("r").append(std::to_string(r)));
  GridSelection s;
  const int sortColumn = 1;
  auto look = [&](int col, int row) { return DecideCellPaint(s, sortColumn, grid, col, row); };

  // While no search has run, every cell is highlighted and shows row 1's text.
  EXPECT_EQ(look(1, 2).look, CellLook::kHighlight) << "before the first search";
  EXPECT_EQ(look(1, 2).text, "r1") << "the first row's text everywhere";
  // Row 0 in the sort column gets the sort-header look, while row 0 in other columns stays
  // default.
  EXPECT_EQ(look(1, 0).look, CellLook::kSortHeader);
  EXPECT_EQ(look(2, 0).look, CellLook::kDefault);

  s.m_NoSearchYet = false;
  // A plain left click selects row 2 alone, so row 3 goes back to the default look.
  s.MouseDown(GridButton::kLeft, {1, 2}, false);
  EXPECT_EQ(look(0, 2).look, CellLook::kHighlight);
  EXPECT_EQ(look(0, 2).text, "");
  EXPECT_EQ(look(1, 2).text, "r2");
  EXPECT_EQ(look(1, 3).look, CellLook::kDefault);

  // Ctrl: rows 1 and 3 picked, then 3 removed again; the focus stays drawn plain.
  s.KeyDown(kGridKeyCtrl, false, 4);
  s.MouseDown(GridButton::kLeft, {1, 1}, true);
  s.MouseDown(GridButton::kLeft, {1, 3}, true);
  // A second Ctrl-click on row 3 takes it out of the selection again. The plain look then tells it
  // apart from never-selected rows.
  s.MouseDown(GridButton::kLeft, {1, 3}, true);
  EXPECT_EQ(look(1, 2).look, CellLook::kHighlight);
  EXPECT_EQ(look(1, 1).look, CellLook::kHighlight);
  EXPECT_EQ(look(1, 3).look, CellLook::kPlain);
  EXPECT_EQ(look(1, 3).text, "r3");
  EXPECT_EQ(look(1, 0).look, CellLook::kSortHeader);
  // The header row keeps the grid's own text, r0, and is not replaced by a selected row's text.
  EXPECT_EQ(look(1, 0).text, "r0");

  // Ctrl released: the removed row stays unhighlighted, as the list no longer holds it.
  s.KeyUp(kGridKeyCtrl);
  EXPECT_EQ(look(1, 3).look, CellLook::kPlain);
  EXPECT_EQ(look(1, 2).look, CellLook::kHighlight);
  EXPECT_EQ(look(1, 1).look, CellLook::kHighlight);
  // Taken out by Ctrl and put back by a Shift range over it: drawn as the list says.
  s.KeyDown(kGridKeyShift, false, 4);
  s.MouseDown(GridButton::kLeft, {1, 1}, true);
  // The Shift range reaches row 3, so it is highlighted again.
  EXPECT_EQ(look(1, 3).look, CellLook::kHighlight);
}

}  // namespace
}  // namespace scanvale
