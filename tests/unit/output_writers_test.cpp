// The shared output writers: escaping of device text for terminals, CSV and JSON; the generic
// table, CSV and JSON writers; the device list as the grid shows it.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "discovery/relay_page.h"
#include "output/device_list_writers.h"
#include "output/table_writers.h"
#include "output/text_escape.h"

namespace scanvale {
namespace {

TEST(TextEscape, NoControlCharacterComesOutRaw) {
  const struct {
    const char* in;
    const char* terminal;
    const char* csv;
    const char* json;
  } cases[] = {
      {"plain", "plain", "plain", "\"plain\""},
      {"a\x1b[2Jb", "a\\x1b[2Jb", "a\\x1b[2Jb", "\"a\\u001b[2Jb\""},
      {"cr\rbel\a", "cr\\x0dbel\\x07", "cr\\x0dbel\\x07", "\"cr\\u000dbel\\u0007\""},
      {"two\nlines", "two\\x0alines", "two\\x0alines", "\"two\\u000alines\""},
      {"del\x7f", "del\\x7f", "del\\x7f", "\"del\\u007f\""},
      // C1 CSI, as a lone 8-bit byte and as UTF-8: the same character, escaped alike.
      {"c1\x9b", "c1\\x9b", "c1\\x9b", "\"c1\\u009b\""},
      {"c1\xc2\x9b", "c1\\x9b", "c1\\x9b", "\"c1\\u009b\""},
      // A right-to-left override would reorder what follows it on the screen.
      {"ab\xe2\x80\xae" "cd", "ab\\u202ecd", "ab\\u202ecd", "\"ab\\u202ecd\""},
      {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"caf\xe9", "caf\xc3\xa9", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xe5\x8d\x97\xe9\x97\xa8", "\xe5\x8d\x97\xe9\x97\xa8", "\xe5\x8d\x97\xe9\x97\xa8",
       "\"\xe5\x8d\x97\xe9\x97\xa8\""},
      {"door,left", "door,left", "\"door,left\"", "\"door,left\""},
      {"Cam \"Pro\"", "Cam \"Pro\"", "\"Cam \"\"Pro\"\"\"", "\"Cam \\\"Pro\\\"\""},
      {"a\\b", "a\\b", "a\\b", "\"a\\\\b\""},
      {"", "", "", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalText(c.in), c.terminal) << c.in;
    EXPECT_EQ(CsvField(c.in), c.csv) << c.in;
    EXPECT_EQ(JsonString(c.in), c.json) << c.in;
  }
  EXPECT_EQ(JsonString(std::string("a\0b", 3)), "\"a\\u0000b\"");
  EXPECT_EQ(JsonString("\xed\xa0\x80"), "\"\xc3\xad\xc2\xa0\\u0080\"") << "no surrogates";
}

// Width counts screen columns, not bytes: é takes one column, each of the two CJK characters takes
// two, and a combining accent takes none.
TEST(TextEscape, TerminalWidthCountsColumns) {
  EXPECT_EQ(TerminalWidth("abc"), 3u);
  EXPECT_EQ(TerminalWidth("caf\xc3\xa9"), 4u);
  EXPECT_EQ(TerminalWidth("\xe5\x8d\x97\xe9\x97\xa8"), 4u) << "two wide characters";
  EXPECT_EQ(TerminalWidth("e\xcc\x81"), 1u) << "a combining accent takes no column";
}

TEST(TableWriters, ThreeFormatsOfOneTable) {
  const TextRow titles = {"IP", "Name", "Result"};
  const TextRow keys = {"ip", "name", "result"};
  const std::vector<TextRow> rows = {
      {"198.18.1.5", "\xe5\x8d\x97\xe9\x97\xa8", "Reboot OK"},
      {"198.18.1.6", "evil\x1b]0;x\a", "a,\"b\""},
      {"198.18.1.7"},  // short: the missing cells are empty
  };
  std::ostringstream table, csv, json;
  WriteTextTable(table, titles, rows);
  WriteCsvTable(csv, titles, rows);
  WriteJsonObjects(json, keys, rows);
  // Each text column is padded to its widest escaped cell plus two spaces; the last column is not
  // padded. In the Name column, the escaped "evil…" cell is 16 characters, so the column is 18
  // wide. The two CJK characters fill 4 of those columns and are followed by 14 spaces. The short
  // row still pads its empty Name cell.
  EXPECT_EQ(table.str(),
            "IP          Name              Result\n"
            "198.18.1.5  \xe5\x8d\x97\xe9\x97\xa8              Reboot OK\n"
            "198.18.1.6  evil\\x1b]0;x\\x07  a,\"b\"\n"
            "198.18.1.7                    \n");
  // CSV lines end in CRLF, and a short row is filled out with empty fields to the title count.
  EXPECT_EQ(csv.str(),
            "IP,Name,Result\r\n"
            "198.18.1.5,\xe5\x8d\x97\xe9\x97\xa8,Reboot OK\r\n"
            "198.18.1.6,evil\\x1b]0;x\\x07,\"a,\"\"b\"\"\"\r\n"
            "198.18.1.7,,\r\n");
  EXPECT_EQ(json.str(),
            "[\n"
            "  {\"ip\": \"198.18.1.5\", \"name\": \"\xe5\x8d\x97\xe9\x97\xa8\", \"result\": \"Reboot OK\"},\n"
            "  {\"ip\": \"198.18.1.6\", \"name\": \"evil\\u001b]0;x\\u0007\", \"result\": \"a,\\\"b\\\"\"},\n"
            "  {\"ip\": \"198.18.1.7\", \"name\": \"\", \"result\": \"\"}\n"
            "]\n");
  std::ostringstream none;
  // An empty row list gives an empty JSON array on one line.
  WriteJsonObjects(none, keys, {});
  EXPECT_EQ(none.str(), "[]\n");

  OutputFormat format = OutputFormat::kTable;
  EXPECT_TRUE(ParseOutputFormat("json", format));
  EXPECT_EQ(format, OutputFormat::kJson);
  // Format names are matched with case, so "JSON" is rejected.
  EXPECT_FALSE(ParseOutputFormat("JSON", format));
}

// The first device carries a quote, a comma and a Latin-1 note for escaping. The second carries
// control characters and no gateway, so its missing fields come out empty.
DeviceTable TwoDevices() {
  DeviceTable table;
  table.ClearForSearch();
  table.AddFoundDevice(MakeRecord({{Field::model, "Cam \"Pro\""}, {Field::proj, "IP-Cam"},
                                   {Field::name, "door,left"}, {Field::ip, "198.18.1.5"},
                                   {Field::trigger_port, "80"}, {Field::netmask, "255.255.255.0"},
                                   {Field::gateway, "198.18.1.254"},
                                   {Field::mac, "02:00:00:00:00:05"}, {Field::note, "caf\xe9"},
                                   {Field::idpw, "1"}, {Field::vendor, "V"}}));
  table.AddFoundDevice(MakeRecord({{Field::model, "NVR"}, {Field::proj, "NVR"},
                                   {Field::name, "n\x1b[31m\r"}, {Field::ip, "198.18.1.6"},
                                   {Field::trigger_port, "8080"}, {Field::netmask, "255.255.255.0"},
                                   {Field::mac, "02:00:00:00:00:06"}}));
  return table;
}

std::string Written(OutputFormat format, const DeviceTable& table) {
  std::ostringstream out;
  WriteDeviceList(out, format, table);
  return out.str();
}

TEST(DeviceListWriters, TableCsvJson) {
  DeviceTable table = TwoDevices();
  // The text table shows seven columns, while CSV and JSON carry all fourteen fields in the fixed
  // order shown. The note's \xe9 comes out as UTF-8 in both.
  EXPECT_EQ(Written(OutputFormat::kTable, table),
            "Model      Project  Name           IP          Port  Netmask        MAC\n"
            "Cam \"Pro\"  IP-Cam   door,left      198.18.1.5  80    255.255.255.0  02:00:00:00:00:05\n"
            "NVR        NVR      n\\x1b[31m\\x0d  198.18.1.6  8080  255.255.255.0  02:00:00:00:00:06\n");
  EXPECT_EQ(Written(OutputFormat::kCsv, table),
            "Model,Project,Name,IP,Port,Netmask,MAC,Gateway,DNS,Dev,Note,IDPW,Vendor,Firmware\r\n"
            "\"Cam \"\"Pro\"\"\",IP-Cam,\"door,left\",198.18.1.5,80,255.255.255.0,02:00:00:00:00:05,"
            "198.18.1.254,,,caf\xc3\xa9,1,V,\r\n"
            "NVR,NVR,n\\x1b[31m\\x0d,198.18.1.6,8080,255.255.255.0,02:00:00:00:00:06,,,,,,,\r\n");
  EXPECT_EQ(Written(OutputFormat::kJson, table),
            "[\n"
            "  {\"model\": \"Cam \\\"Pro\\\"\", \"proj\": \"IP-Cam\", \"name\": \"door,left\", "
            "\"ip\": \"198.18.1.5\", \"trigger_port\": \"80\", \"netmask\": \"255.255.255.0\", "
            "\"gateway\": \"198.18.1.254\", \"dns\": \"\", \"mac\": \"02:00:00:00:00:05\", "
            "\"dev\": \"\", \"note\": \"caf\xc3\xa9\", \"idpw\": \"1\", \"vendor\": \"V\", "
            "\"firmware\": \"\"},\n"
            "  {\"model\": \"NVR\", \"proj\": \"NVR\", \"name\": \"n\\u001b[31m\\u000d\", "
            "\"ip\": \"198.18.1.6\", \"trigger_port\": \"8080\", \"netmask\": \"255.255.255.0\", "
            "\"gateway\": \"\", \"dns\": \"\", \"mac\": \"02:00:00:00:00:06\", \"dev\": \"\", "
            "\"note\": \"\", \"idpw\": \"\", \"vendor\": \"\", \"firmware\": \"\"}\n"
            "]\n");

  // The Firmware column's text travels along; the table shows it once any row has one.
  table.grid.SetCell(kColFirmware, 2, "V2.1");
  // Grid row 2 is the second device, since grid rows count from 1, so its JSON object and its CSV
  // line end with V2.1.
  EXPECT_NE(Written(OutputFormat::kJson, table).find("\"vendor\": \"\", \"firmware\": \"V2.1\"}"),
            std::string::npos);
  EXPECT_NE(Written(OutputFormat::kCsv, table).find(",,,,,,V2.1\r\n"), std::string::npos);
  // The Firmware column appears in the table once a row has firmware text. The MAC column is then
  // padded to 17 plus two, so "MAC" is followed by 16 spaces.
  const std::string withFirmware = Written(OutputFormat::kTable, table);
  EXPECT_EQ(withFirmware.substr(0, withFirmware.find('\n')),
            "Model      Project  Name           IP          Port  Netmask        MAC"
            "                Firmware");

  // A default DeviceTable with no search started writes an empty JSON array.
  EXPECT_EQ(Written(OutputFormat::kJson, DeviceTable{}), "[]\n");
}

// A device row line made only of cells leaves the page's list, and a shorter line after it
// is read into the same grid row: the row then shows cells of both lines, and its IP and MAC
// match no record. The printed row must still be the grid's row.
TEST(DeviceListWriters, RowWithoutRecordKeepsItsCells) {
  std::vector<std::string> lines = {
      "<td>Model</td><td>Project</td><td>Name</td><td>IP</td><td>Port</td><td>Mask</td><td>MAC</td></tr>",
      "<td>KC-1</td><td>IP-Cam</td><td>first</td><td>198.18.3.11</td><td>80</td>"
      "<td>255.255.255.0</td><td>02:00:00:00:00:11</td>",
      "<td>KC-2</td><td>NVR</td><td>second</td><td>198.18.3.12</td><td>81</td></tr>",
  };
  DeviceTable table;
  table.ClearForSearch();
  PhaseItem(lines, table);
  ASSERT_EQ(table.grid.DeviceRowCount(), 1);
  // The row's IP and MAC name no record, so FindByRow finds nothing for grid row 1.
  ASSERT_EQ(table.FindByRow(1), nullptr) << "the row's IP and MAC come from different lines";

  const std::vector<TextRow> rows = DeviceListRows(table);
  ASSERT_EQ(rows.size(), 1u);
  const GridRow& shown = table.grid.Row(1);
  // The printed row takes each checked cell from the grid itself. Model and IP come from the
  // second line and the MAC from the first, as the JSON checks below show.
  for (const auto& [column, field] : {std::pair{kColModel, Field::model}, {kColIp, Field::ip},
                                      {kColNetmask, Field::netmask}, {kColMac, Field::mac}})
    EXPECT_EQ(rows[0][static_cast<std::size_t>(field)], shown[column]) << FieldName(field);
  const std::string json = Written(OutputFormat::kJson, table);
  EXPECT_NE(json.find("\"model\": \"KC-2\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"ip\": \"198.18.3.12\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"mac\": \"02:00:00:00:00:11\""), std::string::npos) << json;
}

// The first entry with the row's IP and MAC is the row's record, as the window finds it;
// the record's other fields come with the row.
TEST(DeviceListWriters, FirstMatchingEntryGivesTheOtherFields) {
  DeviceTable table;
  table.ClearForSearch();
  // AppendUnchecked keeps both records even though they share an IP and a MAC. The lookup by IP
  // and MAC then finds the first one for both rows, so each row shows "first" as its dns.
  table.AppendUnchecked(MakeRecord({{Field::ip, "198.18.1.9"}, {Field::mac, "M"}, {Field::dns, "first"}}));
  table.AppendUnchecked(MakeRecord({{Field::ip, "198.18.1.9"}, {Field::mac, "M"}, {Field::dns, "second"}}));
  const std::vector<TextRow> rows = DeviceListRows(table);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][static_cast<std::size_t>(Field::dns)], "first");
  EXPECT_EQ(rows[1][static_cast<std::size_t>(Field::dns)], "first");
}

}  // namespace
}  // namespace scanvale
