// scanvale-cli's words: options as every command reads them, the choice of devices, and the
// device list that a saved search is read back from.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/targets.h"
#include "output/device_list_reader.h"
#include "output/device_list_writers.h"

namespace scanvale::cli {
namespace {

// Each rule pairs an option with whether it takes a value: --mac does, --all and --help do not.
const std::vector<OptionRule> kRules = {{"--mac", true}, {"--all", false}, {"--help", false}};

// A value may follow as the next word or after "=". Repeats are kept in order, and Last gives the
// final one. "-h" counts as --help.
TEST(CliOptions, ReadsValuesFlagsAndRepeats) {
  ParsedOptions o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--mac", "A", "--mac=B", "--all", "-h"}, kRules, o, error)) << error;
  EXPECT_EQ(o.All("--mac"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(o.Last("--mac"), "B");
  EXPECT_TRUE(o.Has("--all"));
  EXPECT_TRUE(o.Has("--help"));
  EXPECT_FALSE(o.Has("--ip"));
}

// Each bad input must make ParseOptions return false with exactly this message.
TEST(CliOptions, RefusesWhatItDoesNotKnow) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--password", "x"}, "unknown option '--password'"},
      {{"--mac"}, "option --mac needs a value"},
      {{"--all=yes"}, "option --all takes no value"},
      {{"restart"}, "unexpected word 'restart'"},
  };
  for (const auto& c : cases) {
    ParsedOptions o;
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, kRules, o, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(CliChoice, ChoosesByMacInAnyCaseOrByAddressAndNamesTheMissing) {
  DeviceTable table;
  table.AddFoundDevice(MakeRecord({{Field::ip, "10.0.0.1"}, {Field::mac, "00:1A:2B:00:00:01"}}));
  table.AddFoundDevice(MakeRecord({{Field::ip, "10.0.0.12"}, {Field::mac, "00:1A:2B:00:00:02"}}));
  table.AddFoundDevice(MakeRecord({{Field::ip, "10.0.0.3"}, {Field::mac, "00:1A:2B:00:00:03"}}));
  Choice choice;
  choice.macs = {"00:1a:2b:00:00:03", "00:1A:2B:00:00:09"};
  choice.ips = {"10.0.0.1", "10.0.0.3"};
  const ChosenDevices chosen = ChooseDevices(table, choice);
  EXPECT_EQ(chosen.rows, (std::vector<int>{1, 3})) << "each once, in list order; .1 is not .12";
  EXPECT_EQ(chosen.notFound, std::vector<std::string>{"00:1A:2B:00:00:09"});
  // With no MACs or IPs and the last member true, every row from 1 to 3 is chosen.
  EXPECT_EQ(ChooseDevices(table, Choice{{}, {}, true}).rows, (std::vector<int>{1, 2, 3}));

  std::string error;
  // A MAC holding ';' and a three-part address are both refused.
  EXPECT_FALSE(CheckChoice(Choice{{"00:1A;rm"}, {}, false}, error));
  EXPECT_FALSE(CheckChoice(Choice{{}, {"10.0.0"}, false}, error));
}

// What the search prints as JSON reads back as the same devices, whatever their text holds.
TEST(DeviceListReader, ReadsBackWhatTheSearchWrote) {
  DeviceTable table;
  // Quotes, backslashes, an escape sequence, CR/LF and multi-byte UTF-8 must all survive writing
  // and reading back as JSON.
  table.AddFoundDevice(MakeRecord({{Field::model, "KC \"1\"\\"}, {Field::name, "door\x1b[2J\r\n"},
                                   {Field::ip, "10.0.0.1"}, {Field::mac, "00:1A:2B:00:00:01"},
                                   {Field::note, "caf\xc3\xa9 \xe6\x91\x84"}}));
  table.AddFoundDevice(MakeRecord({{Field::ip, "10.0.0.2"}, {Field::mac, "00:1A:2B:00:00:02"}}));
  // Firmware is set only on grid row 2, the second device added, and must come back as
  // devices[1].firmware.
  table.grid.SetCell(kColFirmware, 2, "V1.0");
  std::ostringstream json;
  WriteDeviceList(json, OutputFormat::kJson, table);

  std::vector<ListedDevice> devices;
  std::string error;
  ASSERT_TRUE(ReadDeviceList(json.str(), devices, error)) << error;
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(FieldText(devices[0].record.model), "KC \"1\"\\");
  EXPECT_EQ(FieldText(devices[0].record.name), "door\x1b[2J\r\n");
  EXPECT_EQ(FieldText(devices[0].record.note), "caf\xc3\xa9 \xe6\x91\x84");
  EXPECT_EQ(FieldText(devices[1].record.ip), "10.0.0.2");
  EXPECT_EQ(devices[1].firmware, "V1.0");
}

TEST(DeviceListReader, RefusesWhatIsNoDeviceListAndCutsLongValues) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 1: the text ends early"},
      {"{\"ip\": \"1\"}", "line 1: expected '['"},
      {"[\n{\"ip\": 5}]", "line 2: expected a text value for \"ip\""},
      {"[{\"ip\": \"1\"}] x", "line 1: text after the list"},
      {"[{\"ip\": \"\\ud800\"}]", "line 1: a lone surrogate"},
      {"[{\"ip\": \"1\"", "line 1: the text ends early"},
  };
  for (const auto& c : cases) {
    std::vector<ListedDevice> devices;
    std::string error;
    EXPECT_FALSE(ReadDeviceList(c.text, devices, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(devices.empty());
  }
  std::vector<ListedDevice> devices;
  std::string error;
  // A 100-digit IP reads back cut to 15 characters, and the unknown key "other" is passed over
  // without an error.
  ASSERT_TRUE(ReadDeviceList("[{\"ip\": \"" + std::string(100, '9') + "\", \"other\": \"x\"}]",
                             devices, error));
  EXPECT_EQ(FieldText(devices[0].record.ip), std::string(15, '9'));
}

}  // namespace
}  // namespace scanvale::cli
