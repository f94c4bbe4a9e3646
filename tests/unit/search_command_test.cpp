// `scanvale-cli search`: option parsing and the run's settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/search_command.h"

namespace scanvale {
namespace {

// No arguments means all adapters, no relay, UDP, middle delay, filter ALL, sort column 0 and
// table output. Options are accepted both as "--name value" and "--name=value", and
// "--adapter=all" matches giving no adapter.
TEST(SearchOptions, AcceptedForms) {
  const struct {
    std::vector<std::string> args;
    bool all;
    const char* adapter;
    const char* relay;
    const char* protocol;
    const char* delay;
    const char* filter;
    int sort;
    OutputFormat format;
  } cases[] = {
      {{}, true, "", "", "udp", "middle", "ALL", 0, OutputFormat::kTable},
      {{"--adapter", "198.18.1.1"}, false, "198.18.1.1", "", "udp", "middle", "ALL", 0, OutputFormat::kTable},
      {{"--adapter=all", "--delay=short", "--format=json"}, true, "", "", "udp", "short", "ALL", 0, OutputFormat::kJson},
      {{"--relay", "198.18.2.50", "--protocol", "tcp", "--sort", "ip"}, true, "", "198.18.2.50", "tcp", "middle", "ALL", 3, OutputFormat::kTable},
      {{"--relay", "relay.example", "--protocol", "http"}, true, "", "relay.example", "http", "middle", "ALL", 0, OutputFormat::kTable},
      {{"--filter", "NVR/VSS", "--sort", "mac", "--format", "csv", "--delay", "long"}, true, "", "", "udp", "long", "NVR/VSS", 6, OutputFormat::kCsv},
  };
  for (const auto& c : cases) {
    SearchCommandOptions o;
    std::string error;
    ASSERT_TRUE(ParseSearchOptions(c.args, o, error)) << error;
    EXPECT_EQ(o.allAdapters, c.all);
    EXPECT_EQ(o.adapter, c.adapter);
    EXPECT_EQ(o.relay, c.relay);
    EXPECT_EQ(o.protocol, c.protocol);
    EXPECT_EQ(o.delay, c.delay);
    EXPECT_EQ(o.filter, c.filter);
    // Sort names map to grid column indexes. "ip" gives 3 and "mac" gives 6, their places in the
    // header Model, Project, Name, IP, Port, Netmask, MAC, Firmware.
    EXPECT_EQ(o.sortColumn, c.sort);
    EXPECT_EQ(o.format, c.format);
  }
}

// Each list must fail with a reason. A bare address is a stray positional argument, and --verbose
// is unknown.
TEST(SearchOptions, RefusedWithAReason) {
  const std::vector<std::vector<std::string>> bad = {
      {"--adapter"},                                  // no value
      {"--adapter", "eth0"},                          // not an address
      {"--adapter", "198.18.1"},                      // not dotted quad
      {"--delay", "Short"},                           // words are lower case
      {"--sort", "firmware"},
      {"--format", "xml"},
      {"--protocol", "tcp"},                          // no relay to speak it to
      {"--relay", "relay.example"},                   // udp relay needs an address
      {"--relay", "a b", "--protocol", "http"},
      {"--filter", ""},
      {"--verbose"},
      {"198.18.1.1"},
  };
  for (const auto& args : bad) {
    SearchCommandOptions o;
    std::string error;
    EXPECT_FALSE(ParseSearchOptions(args, o, error)) << args.front();
    // The reason is shown to the user, so an empty one counts as a fault in the parser.
    EXPECT_FALSE(error.empty()) << args.front();
  }
  SearchCommandOptions o;
  std::string error;
  // --help parses successfully and sets help.
  EXPECT_TRUE(ParseSearchOptions({"--help"}, o, error));
  EXPECT_TRUE(o.help);
}

TEST(SearchOptions, SettingsForTheRun) {
  NetCardTable cards;
  // Slot 0 holds the one real card. Slot 1, at index m_NetCardNum, holds the "All NetCard" entry.
  std::snprintf(cards.m_NetCardAddr[0], kNetCardTextSize, "198.18.1.1");
  std::snprintf(cards.m_NetCardAddr[1], kNetCardTextSize, "All NetCard");
  cards.m_NetCardNum = 1;
  SearchCommandOptions o;
  std::string error;
  ASSERT_TRUE(ParseSearchOptions({"--delay", "short"}, o, error));
  SearchSettings s = SettingsFor(o, cards, SearchTexts{});
  // With no adapter named, the chosen item is the all-cards entry.
  EXPECT_TRUE(IsAllNetCardChoice(s.netCards, s.adapterItemIndex));
  EXPECT_FALSE(s.ipRelay);
  // The delay word becomes the caption from SearchTexts, here the default "Short".
  EXPECT_EQ(s.delayCaption, "Short");

  ASSERT_TRUE(ParseSearchOptions({"--adapter", "198.18.1.1", "--relay", "198.18.1.9"}, o, error));
  s = SettingsFor(o, cards, SearchTexts{});
  EXPECT_FALSE(IsAllNetCardChoice(s.netCards, s.adapterItemIndex));
  EXPECT_EQ(s.adapterText, "198.18.1.1");
  EXPECT_TRUE(s.ipRelay);
  // The protocol word maps to the caption the run uses: udp gives "UDP", tcp gives "TCP" and http
  // gives "HttpCmd".
  EXPECT_EQ(s.relayProtocol, "UDP");

  ASSERT_TRUE(ParseSearchOptions({"--relay", "198.18.1.9", "--protocol", "tcp"}, o, error));
  EXPECT_EQ(SettingsFor(o, cards, SearchTexts{}).relayProtocol, "TCP");
  ASSERT_TRUE(ParseSearchOptions({"--relay", "h", "--protocol", "http"}, o, error));
  EXPECT_EQ(SettingsFor(o, cards, SearchTexts{}).relayProtocol, "HttpCmd");
}

// A UDP relay is asked from the adapter whose subnet holds it, unless an adapter is named.
TEST(SearchOptions, UdpRelayGoesOutOnTheAdapterOfItsSubnet) {
  // The second adapter has two addresses, so the subnet match must look at every address of an
  // adapter.
  std::vector<AdapterFacts> adapters(2);
  adapters[0].addresses = {{"198.18.1.1", "255.255.255.0"}};
  adapters[1].addresses = {{"198.18.3.1", "255.255.255.0"}, {"198.18.4.1", "255.255.255.0"}};
  const struct {
    std::vector<std::string> args;
    bool ok;
    bool all;
    const char* adapter;
  } cases[] = {
      {{"--relay", "198.18.4.50"}, true, false, "198.18.4.1"},
      {{"--relay", "198.18.1.9", "--adapter", "all"}, true, false, "198.18.1.1"},
      {{"--relay", "198.18.1.9", "--adapter", "198.18.3.1"}, true, false, "198.18.3.1"},
      {{"--relay", "203.0.113.7"}, false, true, ""},
      {{"--relay", "203.0.113.7", "--protocol", "tcp"}, true, true, ""},  // no adapter needed
      {{"--relay", "relay.example", "--protocol", "http"}, true, true, ""},
      {{}, true, true, ""},
  };
  for (const auto& c : cases) {
    SearchCommandOptions o;
    std::string error;
    ASSERT_TRUE(ParseSearchOptions(c.args, o, error)) << error;
    EXPECT_EQ(ChooseRelayAdapter(o, adapters, error), c.ok) << c.args.front();
    EXPECT_EQ(o.allAdapters, c.all) << c.args.front();
    EXPECT_EQ(o.adapter, c.adapter) << c.args.front();
    // A UDP relay outside every subnet fails, leaves allAdapters set, and the error points at
    // --adapter. TCP and HTTP relays, and runs without a relay, pass untouched.
    if (!c.ok) {
      EXPECT_NE(error.find("--adapter"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace scanvale
