// New network settings for many devices without a window: a plan matched to the devices
// found, the checks every row must pass (every bad row named), serial assignment with the
// batch dialog's Assign, the sending with credentials only for the devices that ask, and the
// words of `scanvale-cli set-network`.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "cli/set_network_args.h"
#include "netconfig/assign_rows.h"
#include "netconfig/plan_rows.h"
#include "netconfig/plan_runner.h"
#include "protocol/control_package.h"
#include "protocol/md5.h"
#include "support/fake_control_channel.h"

namespace scanvale {
namespace {

using testing::BorrowedChannel;
using testing::FakeControlChannel;
using testing::QuickTiming;
using Strings = std::vector<std::string>;

// One shared set of default texts, kept as a function-local static so the reference stays valid
// for the whole run.
const MessageTexts& English() {
  static const MessageTexts texts;
  return texts;
}

// By default a device sits on a /24 with gateway .254 and a DNS server, and its credential flag is
// "0", so it needs no sign-in.
struct Dev {
  std::string ip;
  std::string mac;
  std::string idpw = "0";
  std::string netmask = "255.255.255.0";
  std::string gateway = "198.18.1.254";
  std::string dns = "198.18.0.53";
};

// Only the network fields and the credential flag come from Dev; the rest of the record is fixed.
tComUnitInfo Record(const Dev& d) {
  return MakeRecord({{Field::model, "CamX"}, {Field::proj, "IP-Cam"}, {Field::name, "cam"},
                     {Field::ip, d.ip}, {Field::trigger_port, "80"}, {Field::netmask, d.netmask},
                     {Field::gateway, d.gateway}, {Field::dns, d.dns}, {Field::mac, d.mac},
                     {Field::dev, "1"}, {Field::idpw, d.idpw}, {Field::vendor, "Kestrilon"}});
}

// Grid rows 1, 2, ... in the order given.
DeviceTable Table(const std::vector<Dev>& devices) {
  // Devices are added in the order given, and that order fixes their grid rows, starting at 1.
  DeviceTable table;
  for (const Dev& d : devices) table.AddFoundDevice(Record(d));
  return table;
}

// Three devices on the default /24, reused by most tests here.
const Dev kA{"198.18.1.10", "02:00:00:00:00:0a"};
const Dev kB{"198.18.1.11", "02:00:00:00:00:0b"};
const Dev kC{"198.18.1.12", "02:00:00:00:00:0c"};

// A row as text: grid row, type and the four values the package carries.
std::string Show(const PlannedRow& p) {
  // PackageAddressOf gives the address the package carries, not the new-IP cell. For a DHCP row,
  // or a row left without a new address, that is the device's current address.
  return std::to_string(p.gridRow) + " " + NetworkTypeKeyword(p.type) + " " +
         PackageAddressOf(p) + " " + p.row[kBatchNetmask] + " " + p.row[kBatchGateway] + " " +
         p.row[kBatchDns];
}

Strings Shown(const std::vector<PlannedRow>& rows) {
  Strings out;
  for (const PlannedRow& p : rows) out.push_back(Show(p));
  return out;
}

// An empty value in a plan row means the device keeps its current value for that field.
SitePlanRow PlanRow(std::string mac, NetworkType type, std::string ip = "",
                    std::string netmask = "", std::string gateway = "", std::string dns = "") {
  SitePlanRow r;
  r.mac = std::move(mac);
  r.type = type;
  r.ip = std::move(ip);
  r.netmask = std::move(netmask);
  r.gateway = std::move(gateway);
  r.dns = std::move(dns);
  return r;
}

// Plan rows are listed C, unknown, A. The match returns them in grid order (A, then C), finds C
// despite its upper-case MAC, keeps C's netmask and gateway from the empty cells and takes only
// its DNS from the plan. The unknown MAC is reported, not matched.
TEST(NetconfigPlanMatch, GridOrderAnyLetterCaseEmptyCellsKeep) {
  const DeviceTable table = Table({kA, kB, kC});
  SitePlan plan;
  plan.rows = {PlanRow("02:00:00:00:00:0C", NetworkType::kStatic, "198.18.1.60", "", "", "198.18.1.1"),
               PlanRow("02:00:00:00:00:99", NetworkType::kStatic, "198.18.1.61"),
               PlanRow("02:00:00:00:00:0a", NetworkType::kDhcp)};
  const PlanMatch match = MatchSitePlan(table, plan);
  EXPECT_EQ(Shown(match.rows),
            (Strings{"1 dhcp 198.18.1.10 255.255.255.0 198.18.1.254 198.18.0.53",
                     "3 static 198.18.1.60 255.255.255.0 198.18.1.254 198.18.1.1"}));
  EXPECT_EQ(match.notFound, Strings{"02:00:00:00:00:99"});
}

TEST(NetconfigPlanChecks, EveryBadRowWithItsReason) {
  // noDns has a single space as its DNS. mask128 puts .14 in the lower half of a /25 whose
  // addresses end at .127, while its gateway .200 lies in the upper half, so its own subnet is
  // inconsistent.
  const Dev noDns{"198.18.1.13", "02:00:00:00:00:0d", "0", "255.255.255.0", "198.18.1.254", " "};
  const Dev mask128{"198.18.1.14", "02:00:00:00:00:0e", "0", "255.255.255.128", "198.18.1.200"};
  const Dev other{"198.18.1.99", "02:00:00:00:00:99"};
  const DeviceTable table = Table({kA, kB, kC, noDns, mask128, other});
  const auto row = [&](int gridRow, NetworkType type, std::string ip, std::string netmask = "",
                       std::string gateway = "") {
    PlannedRow p;
    EXPECT_TRUE(PlannedRowFor(table, gridRow, type, p));
    p.row[kBatchNewIp] = std::move(ip);
    if (!netmask.empty()) p.row[kBatchNetmask] = std::move(netmask);
    if (!gateway.empty()) p.row[kBatchGateway] = std::move(gateway);
    return p;
  };
  const struct {
    const char* what;
    PlannedRow row;
    std::string reason;  // empty: accepted
  } cases[] = {
      {"a good static row", row(1, NetworkType::kStatic, "198.18.1.50"), ""},
      {"its own address again is no conflict", row(1, NetworkType::kStatic, "198.18.1.10"), ""},
      {"netmask of a refused form", row(1, NetworkType::kStatic, "198.18.1.50", "255.255.253.0"),
       "Invalid Netmask."},
      {"gateway outside the subnet", row(1, NetworkType::kStatic, "198.18.1.50", "", "198.18.2.254"),
       "Unresonable Gateway - [198.18.2.254]"},
      {"a refused netmask is named before the gateway it would misjudge",
       row(1, NetworkType::kStatic, "198.18.1.50", "255.255.0", "198.18.2.254"),
       "Invalid Netmask - [255.255.0]"},
      {"a new address that is no address", row(1, NetworkType::kStatic, "198.18.1"),
       "Invalid IP Address - [198.18.1]"},
      {"a device's blank DNS kept in a static row", row(4, NetworkType::kStatic, "198.18.1.51"),
       "Invalid DNS - [ ]"},
      {"another device's address", row(1, NetworkType::kStatic, "198.18.1.99"),
       "IP address conflict [198.18.1.99]"},
      // The values a DHCP row carries pass Apply's tests too, the fourth-octet one included.
      {"a DHCP row keeps a bad subnet", row(5, NetworkType::kDhcp, ""), "Invalid Netmask."},
      {"a DHCP row with a blank DNS", row(4, NetworkType::kDhcp, ""), ""},
  };
  // Each case is checked alone, so any refusal names index 0, and the table's devices serve as the
  // addresses already taken.
  for (const auto& c : cases) {
    const auto refused = CheckPlannedRows(English(), {c.row}, table.m_DeviceList);
    const std::vector<RowRefusal> expected =
        c.reason.empty() ? std::vector<RowRefusal>{} : std::vector<RowRefusal>{{0, c.reason}};
    EXPECT_EQ(refused, expected) << c.what;
  }

  // Several bad rows at once: every one is named, two rows after one address both.
  const std::vector<PlannedRow> rows = {
      row(1, NetworkType::kStatic, "198.18.1.60"), row(2, NetworkType::kStatic, "198.18.1.50"),
      row(3, NetworkType::kStatic, "198.18.1.60"), row(6, NetworkType::kStatic, "198.18.1.10")};
  // Rows 1 and 3 both ask for .60, and each refusal names the MAC of the other row's device. Row 4
  // asks for A's current address, which A is giving up in row 1, yet it is still refused and only
  // the address is named.
  EXPECT_EQ(CheckPlannedRows(English(), rows, table.m_DeviceList),
            (std::vector<RowRefusal>{{0, "IP address conflict [198.18.1.60 - 02:00:00:00:00:0c]"},
                                     {2, "IP address conflict [198.18.1.60 - 02:00:00:00:00:0a]"},
                                     {3, "IP address conflict [198.18.1.10]"}}));
}

// Assign's start is a whole dotted address, and the rows receive addresses in the order their grid
// rows are listed.
TEST(NetconfigAssign, SerialAddressesInTheOrderGiven) {
  const Dev taken{"198.18.1.52", "02:00:00:00:00:52"};
  const DeviceTable table = Table({kA, kB, kC, taken});
  const struct {
    const char* what;
    std::vector<int> gridRows;
    std::string start;
    Strings rows;
    Strings refused;
  } cases[] = {
      {"a taken address is skipped", {1, 2, 3}, "198.18.1.50",
       {"1 static 198.18.1.50 255.255.255.0 198.18.1.254 198.18.0.53",
        "2 static 198.18.1.51 255.255.255.0 198.18.1.254 198.18.0.53",
        "3 static 198.18.1.53 255.255.255.0 198.18.1.254 198.18.0.53"}, {}},
      {"the rows' order is the order given", {3, 1}, "198.18.1.50",
       {"3 static 198.18.1.50 255.255.255.0 198.18.1.254 198.18.0.53",
        "1 static 198.18.1.51 255.255.255.0 198.18.1.254 198.18.0.53"}, {}},
      // The broadcast address .255 is skipped; the next subnet leaves the gateway behind.
      {"the broadcast address is skipped", {1, 2}, "198.18.1.254",
       {"1 static 198.18.1.254 255.255.255.0 198.18.1.254 198.18.0.53",
        "2 static 198.18.2.1 255.255.255.0 198.18.1.254 198.18.0.53"},
       {"1: Invalid Batch Network Setup [198.18.2.1 - 198.18.1.254 - 255.255.255.0]"}},
      {"rows left without an address", {1, 2}, "198.18.255.254",
       {"1 static 198.18.255.254 255.255.255.0 198.18.1.254 198.18.0.53",
        "2 static 198.18.1.11 255.255.255.0 198.18.1.254 198.18.0.53"},
       {"0: Invalid Batch Network Setup [198.18.255.254 - 198.18.1.254 - 255.255.255.0]",
        "1: no free address is left for this device from 198.18.255.254"}},
  };
  // AssignValues are the start, the gateway, the netmask and the DNS, in that order; an empty
  // value leaves that field as it is. Refusals carry the index of the row in the given list.
  for (const auto& c : cases) {
    const AssignedRows a = AssignAddresses(English(), table, c.gridRows, {c.start, "", "", ""});
    // A valid start is never refused as a value. The broadcast and last cases show that an address
    // can be assigned yet the row still refused, because the unchanged gateway lies outside the
    // new subnet; a row with no free address left shows its current address.
    EXPECT_TRUE(a.valueRefused.empty()) << c.what;
    EXPECT_EQ(Shown(a.rows), c.rows) << c.what;
    Strings refused;
    for (const RowRefusal& r : a.refused) refused.push_back(std::to_string(r.index) + ": " + r.reason);
    EXPECT_EQ(refused, c.refused) << c.what;
  }
}

TEST(NetconfigAssign, GatewayNetmaskAndDnsAsAssignOfThoseKinds) {
  // The third device has an empty DNS, which static rows must not keep.
  const Dev noDns{"198.18.1.13", "02:00:00:00:00:0d", "0", "255.255.255.0", "198.18.1.254", ""};
  const DeviceTable table = Table({kA, kB, noDns});
  const struct {
    const char* what;
    AssignValues values;
    Strings rows;
    Strings refused;  // "value: ..." or "row: reason"
  } cases[] = {
      {"all three values", {"198.18.1.50", "198.18.1.1", "255.255.255.0", "198.18.0.1"},
       {"1 static 198.18.1.50 255.255.255.0 198.18.1.1 198.18.0.1",
        "2 static 198.18.1.51 255.255.255.0 198.18.1.1 198.18.0.1",
        "3 static 198.18.1.52 255.255.255.0 198.18.1.1 198.18.0.1"}, {}},
      // To a larger subnet: the netmask has to go first, or the gateway is outside the old one.
      {"a new subnet takes the netmask first", {"198.18.2.10", "198.18.0.1", "255.255.0.0", "198.18.0.1"},
       {"1 static 198.18.2.10 255.255.0.0 198.18.0.1 198.18.0.1",
        "2 static 198.18.2.11 255.255.0.0 198.18.0.1 198.18.0.1",
        "3 static 198.18.2.12 255.255.0.0 198.18.0.1 198.18.0.1"}, {}},
      {"a gateway outside every row's subnet names every row", {"198.18.1.50", "198.18.9.1", "", ""},
       {"1 static 198.18.1.50 255.255.255.0 198.18.1.254 198.18.0.53",
        "2 static 198.18.1.51 255.255.255.0 198.18.1.254 198.18.0.53",
        "3 static 198.18.1.52 255.255.255.0 198.18.1.254 "},
       {"0: Invalid Gateway. [198.18.1.50 - 198.18.9.1 - 255.255.255.0]",
        "1: Invalid Gateway. [198.18.1.51 - 198.18.9.1 - 255.255.255.0]",
        "2: Invalid Gateway. [198.18.1.52 - 198.18.9.1 - 255.255.255.0]"}},
      {"a blank left for OK", {"198.18.1.50", "", "", ""},
       {"1 static 198.18.1.50 255.255.255.0 198.18.1.254 198.18.0.53",
        "2 static 198.18.1.51 255.255.255.0 198.18.1.254 198.18.0.53",
        "3 static 198.18.1.52 255.255.255.0 198.18.1.254 "},
       {"2: Please check to see if there are still blanks need to be filled."}},
      {"a netmask of a refused form", {"198.18.1.50", "", "255.0.255.0", ""},
       {"1 static 198.18.1.50 255.255.255.0 198.18.1.254 198.18.0.53",
        "2 static 198.18.1.51 255.255.255.0 198.18.1.254 198.18.0.53",
        "3 static 198.18.1.52 255.255.255.0 198.18.1.254 "},
       {"0: Invalid Netmask. [198.18.1.50 - 198.18.1.254 - 255.0.255.0]",
        "1: Invalid Netmask. [198.18.1.51 - 198.18.1.254 - 255.0.255.0]",
        "2: Invalid Netmask. [198.18.1.52 - 198.18.1.254 - 255.0.255.0]"}},
      {"a broadcast DNS", {"198.18.1.50", "", "", "255.255.255.255"}, {},
       {"value: Invalid DNS. [255.255.255.255]"}},
      {"a short gateway", {"198.18.1.50", "198.18.1", "", ""}, {}, {"value: Invalid Gateway."}},
      {"a start that is no address", {"198.18.1", "", "", ""}, {},
       {"value: Invalid IP Address - [198.18.1]"}},
  };
  // The three rows are always grid rows 1 to 3. Value refusals are listed before row refusals, so
  // a case's `refused` list must follow that order.
  for (const auto& c : cases) {
    const AssignedRows a = AssignAddresses(English(), table, {1, 2, 3}, c.values);
    Strings refused;
    for (const std::string& v : a.valueRefused) refused.push_back("value: " + v);
    for (const RowRefusal& r : a.refused) refused.push_back(std::to_string(r.index) + ": " + r.reason);
    EXPECT_EQ(refused, c.refused) << c.what;
    // When a value itself is refused, the rows are not compared; those cases list no rows.
    if (a.valueRefused.empty()) {
      EXPECT_EQ(Shown(a.rows), c.rows) << c.what;
    }
  }
}

// The digest a package carries, its last field.
std::string DigestOf(const std::string& wire) {
  // The decoded package is read as comma-separated text, and its digest is everything after the
  // last comma.
  const std::string text = DecodeWire(wire).c_str();
  return text.substr(text.rfind(',') + 1);
}

std::string ModeOf(const std::string& wire) {
  const std::string text = DecodeWire(wire).c_str();
  // The mode is the field between the last two commas, for example "static" in
  // "...,1,static,<digest>".
  const std::size_t end = text.rfind(',');
  const std::size_t start = text.rfind(',', end - 1) + 1;
  return text.substr(start, end - start);
}

TEST(NetconfigPlanRunner, CredentialsEnterOnlyTheDigestOfDevicesThatAskForThem) {
  // One device each with the flag "1", the flag "0" and an empty flag; only "1" should count as
  // asking for credentials.
  const Dev asks{"198.18.1.20", "02:00:00:00:00:20", "1"};
  const Dev flagZero{"198.18.1.21", "02:00:00:00:00:21", "0"};
  const Dev flagEmpty{"198.18.1.22", "02:00:00:00:00:22", ""};
  const DeviceTable table = Table({asks, flagZero, flagEmpty});
  std::vector<PlannedRow> rows(3);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(PlannedRowFor(table, i + 1, i == 1 ? NetworkType::kDhcp : NetworkType::kStatic, rows[i]));
  rows[0].row[kBatchNewIp] = "198.18.1.50";
  EXPECT_TRUE(AnyRowNeedsCredentials(rows));
  EXPECT_FALSE(AnyRowNeedsCredentials({rows[1], rows[2]}));

  // A deque never moves its elements when another is appended, so each fake stays in place while
  // the borrowed channel in use points at it and the test reads its sent packages afterwards.
  std::deque<FakeControlChannel> channels;
  const ChannelFactory factory = [&]() -> std::unique_ptr<ControlChannel> {
    FakeControlChannel& fake = channels.emplace_back();
    // Only the first channel opened, the one for the device that asks, answers with a password
    // refusal naming that device.
    if (channels.size() == 1)  // the device that asks refuses the password
      fake.script.push_back({{FakeControlChannel::Wire("Kestrilon,03,ErrorIDPW,198.18.1.20,02:00:00:00:00:20")}});
    return std::make_unique<BorrowedChannel>(fake);
  };
  std::vector<std::size_t> done;
  // The progress callback receives a running count from 1 upward, one call per row.
  const auto outcomes = SendPlannedRows(rows, {"root", "pw1"}, factory,
                                        [&](std::size_t n) { done.push_back(n); }, QuickTiming());
  EXPECT_EQ(outcomes, (std::vector<SetNetworkOutcome>{SetNetworkOutcome::kCredentialsRefused,
                                                      SetNetworkOutcome::kSent,
                                                      SetNetworkOutcome::kSent}));
  EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3}));
  ASSERT_EQ(channels.size(), 3u);
  for (const FakeControlChannel& c : channels) ASSERT_EQ(c.sent.size(), 1u);
  // Only the asking device's digest is computed from the credentials; the others get the digest of
  // an empty user and password. The full wire text shows the order of the fields, with the mode
  // just before the digest.
  EXPECT_EQ(DigestOf(channels[0].sent[0]), Md5Hex("root:pw1"));
  EXPECT_EQ(DigestOf(channels[1].sent[0]), Md5Hex(":"));
  EXPECT_EQ(DigestOf(channels[2].sent[0]), Md5Hex(":"));
  EXPECT_EQ(ModeOf(channels[1].sent[0]), "dhcp");
  EXPECT_EQ(std::string(DecodeWire(channels[0].sent[0]).c_str()),
            "Kestrilon,03,CamX,IP-Cam,cam,198.18.1.50,80,255.255.255.0,198.18.1.254,198.18.0.53,"
            "02:00:00:00:00:20,1,static," + Md5Hex("root:pw1"));
}

TEST(NetconfigPlanRunner, OneDeviceThroughApply) {
  const Dev asks{"198.18.1.20", "02:00:00:00:00:20", "1"};
  const DeviceTable table = Table({asks, kB});
  PlannedRow row;
  ASSERT_TRUE(PlannedRowFor(table, 1, NetworkType::kStatic, row));
  row.row[kBatchNewIp] = "198.18.1.50";

  // The device answers with a command refusal naming itself. That is an outcome of the send, not a
  // refusal by Apply.
  FakeControlChannel channel;
  channel.script.push_back({{FakeControlChannel::Wire("Kestrilon,03,ErrorCmd,198.18.1.20,02:00:00:00:00:20")}});
  AppliedRow applied = ApplyPlannedRow(English(), row, table.m_DeviceList, {"root", "pw1"}, channel,
                                       QuickTiming());
  EXPECT_FALSE(applied.refused);
  EXPECT_EQ(applied.outcome, SetNetworkOutcome::kCommandRefused);
  ASSERT_EQ(channel.sent.size(), 1u);
  EXPECT_EQ(DigestOf(channel.sent[0]), Md5Hex("root:pw1"));

  // Apply's own conflict check stops it before anything goes out.
  row.row[kBatchNewIp] = kB.ip;
  FakeControlChannel unused;
  applied = ApplyPlannedRow(English(), row, table.m_DeviceList, {"root", "pw1"}, unused, QuickTiming());
  ASSERT_TRUE(applied.refused);
  EXPECT_EQ(applied.refused->text, "IP address conflict");
  EXPECT_TRUE(unused.sent.empty());
  EXPECT_EQ(unused.opens, 0);
}

// Every list of words must fail with exactly this text. The joined words serve only to label a
// failure.
TEST(SetNetworkArgs, RefusedWords) {
  const std::string m = "02:00:00:00:00:0a";
  const struct {
    cli::Words args;
    std::string error;
  } cases[] = {
      {{}, "say what to change: --mac MAC with --ip, --netmask, --gateway and --dns or with "
           "--dhcp; --plan FILE.csv; or --assign START with --mac or --all"},
      {{"--mac", m, "--ip", "198.18.1.50"},
       "the new settings need --ip, --netmask, --gateway and --dns (missing --netmask, "
       "--gateway, --dns), or --dhcp"},
      {{"--mac", m, "--dhcp", "--dns", "198.18.0.53"}, "--dns has no place beside --dhcp"},
      {{"--mac", m, "--mac", "02:00:00:00:00:0b", "--dhcp"},
       "--mac is given 2 times; one device at a time, or --assign or --plan for many"},
      {{"--mac", m, "--all", "--dhcp"}, "--all needs --plan or --assign; one device is named with --mac"},
      {{"--mac", m, "--dhcp", "--ip", "198.18.1.50", "--ip", "198.18.1.51"},
       "--ip is given more than once"},
      {{"--mac", "zz", "--dhcp"}, "--mac wants a MAC address such as 00:1A:07:00:00:17, not 'zz'"},
      {{"--mac", m, "--dhcp", "--format", "xml"}, "--format wants table, csv or json, not 'xml'"},
      {{"--plan", "site.csv", "--assign", "198.18.1.50"},
       "--plan and --assign are two ways to give the new settings; give one"},
      {{"--plan", "site.csv", "--mac", m}, "--mac has no place beside --plan: the plan names its devices"},
      {{"--plan", "site.csv", "--gateway", "198.18.1.254"},
       "--gateway has no place beside --plan: the plan gives the new values"},
      {{"--plan", ""}, "--plan wants a CSV file"},
      {{"--assign", "198.18.1.50"}, "--assign needs the devices: --mac MAC (repeatable) or --all"},
      {{"--assign", "198.18.1.50", "--all", "--mac", m}, "--assign takes --mac or --all, not both"},
      {{"--assign", "198.18.1.50", "--all", "--ip", "198.18.1.60"},
       "--ip has no place beside --assign: the addresses follow START"},
      {{"--assign", "198.18.1.50", "--all", "--password", "x"}, "unknown option '--password'"},
  };
  // A fresh args object and error string are used for each case, so no earlier parse can leak into
  // it.
  for (const auto& c : cases) {
    cli::SetNetworkArgs args;
    std::string error;
    std::string words;
    for (const std::string& w : c.args) words.append(w).append(" ");
    EXPECT_FALSE(cli::ParseSetNetworkArgs(c.args, args, error)) << words;
    EXPECT_EQ(error, c.error) << words;
  }
}

TEST(SetNetworkArgs, TheThreeForms) {
  // The same args object is reused across the three parses. The last parse holds two MACs, not
  // three, so earlier values do not pile up.
  cli::SetNetworkArgs a;
  std::string error;
  ASSERT_TRUE(cli::ParseSetNetworkArgs({"--mac", "02:00:00:00:00:0A", "--ip", "198.18.1.50",
                                        "--netmask", "255.255.255.0", "--gateway", "198.18.1.254",
                                        "--dns", "198.18.0.53", "--format", "json"},
                                       a, error)) << error;
  // The MAC is kept as typed, in upper case. With no --adapter given, the search covers all
  // adapters.
  EXPECT_EQ(a.form, cli::SetNetworkForm::kOneDevice);
  EXPECT_EQ(a.macs, Strings{"02:00:00:00:00:0A"});
  EXPECT_EQ(a.ip + " " + a.netmask + " " + a.gateway + " " + a.dns,
            "198.18.1.50 255.255.255.0 198.18.1.254 198.18.0.53");
  EXPECT_EQ(a.format, OutputFormat::kJson);
  EXPECT_TRUE(a.site.search.allAdapters);

  // A plan over a saved list, sent from one adapter; --all changes nothing.
  ASSERT_TRUE(cli::ParseSetNetworkArgs({"--devices", "site.json", "--adapter", "198.18.1.1",
                                        "--plan", "site.csv", "--all", "--dry-run"},
                                       a, error)) << error;
  EXPECT_EQ(a.form, cli::SetNetworkForm::kPlan);
  EXPECT_EQ(a.planPath, "site.csv");
  EXPECT_EQ(a.site.devicesFile, "site.json");
  EXPECT_FALSE(a.site.search.allAdapters);
  EXPECT_EQ(a.site.search.adapter, "198.18.1.1");
  EXPECT_TRUE(a.dryRun);

  ASSERT_TRUE(cli::ParseSetNetworkArgs({"--mac", "02:00:00:00:00:0a", "--mac", "02:00:00:00:00:0b",
                                        "--assign", "198.18.1.50", "--gateway", "198.18.1.1",
                                        "--yes", "--sort", "mac"},
                                       a, error)) << error;
  EXPECT_EQ(a.form, cli::SetNetworkForm::kAssign);
  EXPECT_EQ(a.assignStart, "198.18.1.50");
  EXPECT_EQ(a.macs.size(), 2u);
  EXPECT_EQ(a.gateway, "198.18.1.1");
  EXPECT_TRUE(a.yes);

  // --help parses on its own, with no other form needed.
  ASSERT_TRUE(cli::ParseSetNetworkArgs({"--help"}, a, error));
  EXPECT_TRUE(a.help);
}

}  // namespace
}  // namespace scanvale
