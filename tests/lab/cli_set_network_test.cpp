// `scanvale-cli set-network` against a simulated site: the packages as the devices receive
// them, byte for byte with their digests; a plan with a bad row, a dry run and an adapter that
// cannot be used send nothing; serial assignment skips a taken address; the printed results
// and the exit status.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/control_package.h"
#include "support/cli_runner.h"
#include "support/devsim.h"
#include "support/lab_guard.h"

namespace scanvale {
namespace {

using testing::DevSim;
using testing::CliRun;
using testing::DevSimRecord;

// MD5 of "root:pw1", "root:not-pw1" and ":", worked out apart from our own MD5.
constexpr const char* kDigestRootPw1 = "4861cd2bc4a6aecd220b5a042528dd47";
constexpr const char* kDigestRootNotPw1 = "b5f8298f24dec2d2da865f74de8f3a61";
constexpr const char* kDigestEmpty = "853ae90f0351324bd73ea615e6487517";

std::string DeviceJson(const std::string& id, const std::string& model, const std::string& ip,
                       const std::string& mac, const std::string& idpw) {
  std::string json = "{\"id\": \"" + id + "\", \"name\": \"" + id + "\", \"model\": \"" + model +
                     "\", \"proj\": \"IP-Cam\", \"ip\": \"" + ip +
                     "\", \"trigger_port\": \"80\", \"netmask\": \"255.255.255.0\", "
                     "\"gateway\": \"198.18.1.254\", \"dns\": \"198.18.0.53\", \"mac\": \"" + mac +
                     "\", \"dev\": \"7\", \"note\": \"n\", \"idpw\": \"" + idpw +
                     "\", \"vendor\": \"Kestrilon\", \"link\": 0";
  if (idpw == "1") json += ", \"credentials\": {\"id\": \"root\", \"password\": \"pw1\"}";
  return json + "}";
}

// On sv0 (198.18.1.0/24): P and R ask for credentials (root / pw1), Q does not; T only holds
// 198.18.1.51. The models list them R, Q, P, T by the default sort, P, Q, R, T by MAC.
std::string Site() {
  return "{\"devices\": [" +
         DeviceJson("P", "M-3", "198.18.1.20", "02:00:00:00:01:20", "1") + "," +
         DeviceJson("Q", "M-2", "198.18.1.21", "02:00:00:00:01:21", "0") + "," +
         DeviceJson("R", "M-1", "198.18.1.22", "02:00:00:00:01:22", "1") + "," +
         DeviceJson("T", "M-4", "198.18.1.51", "02:00:00:00:01:51", "0") + "]}";
}

// A file of `text`, kept until the test program ends.
class TempFile {
 public:
  explicit TempFile(const std::string& text) : path_(testing::WriteTempFile("file", text)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Standard input is no terminal, so nothing asks for confirmation.
CliRun RunCli(const std::string& args) { return testing::RunScanvaleCli(args); }

// The search options of every run: the one adapter of sv0, so each device is listened to for
// half a second of silence rather than three seconds.
std::string SetNetwork(const TempFile& password, const std::string& args) {
  return "set-network --adapter 198.18.1.1 --delay short --user root --password-file " +
         password.path() + " " + args;
}

// The set-network packages the devices received, decoded, in the order they arrived.
std::vector<std::string> Packages(const DevSim& sim) {
  std::vector<std::string> out;
  for (const DevSimRecord& r : sim.Records()) {
    if (r.proto != "udp" || !r.dst.ends_with(":6666")) continue;
    const std::string text = DecodeWire(r.bytes).c_str();
    if (text.find(",03,") != std::string::npos) out.push_back(text);
  }
  return out;
}

std::vector<DevSimRecord> PackageRecords(const DevSim& sim) {
  std::vector<DevSimRecord> out;
  for (const DevSimRecord& r : sim.Records())
    if (r.proto == "udp" && r.dst.ends_with(":6666") &&
        std::string(DecodeWire(r.bytes).c_str()).find(",03,") != std::string::npos)
      out.push_back(r);
  return out;
}

std::string Package(const std::string& model, const std::string& name, const std::string& ip,
                    const std::string& mac, const std::string& mode, const char* digest) {
  return "Kestrilon,03," + model + ",IP-Cam," + name + "," + ip +
         ",80,255.255.255.0,198.18.1.254,198.18.0.53," + mac + ",7," + mode + "," + digest;
}

const std::string kCsvHeader = "IP,Port,MAC,Model,Name,Result\r\n";

TEST(CliSetNetworkLab, OneDeviceStaticSendsTheExactPackage) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(Site());
  ASSERT_TRUE(sim.running());
  const TempFile password("pw1\n");
  const CliRun r = RunCli(SetNetwork(password,
      "--mac 02:00:00:00:01:20 --ip 198.18.1.60 --netmask 255.255.255.0 "
      "--gateway 198.18.1.254 --dns 198.18.0.53 --format csv"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kCsvHeader + "198.18.1.20,80,02:00:00:00:01:20,M-3,P,Successfully allocated.\r\n");
  EXPECT_NE(r.err.find("Control package sent. Please try to re-search the device after one minute."),
            std::string::npos) << r.err;

  const std::vector<DevSimRecord> records = PackageRecords(sim);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].dst, "255.255.255.255:6666");
  EXPECT_TRUE(records[0].src.starts_with("198.18.1.1:")) << records[0].src;
  EXPECT_EQ(records[0].bytes,
            EncodeWire(Package("M-3", "P", "198.18.1.60", "02:00:00:00:01:20", "static", kDigestRootPw1)))
      << "exactly the Base64 of the complemented package";
}

// Without --adapter the package goes out on every adapter, as from the window's "All NetCard".
TEST(CliSetNetworkLab, WrongPasswordOnEveryAdapterIsReportedAndExitsThree) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(Site());
  ASSERT_TRUE(sim.running());
  const TempFile wrong("not-pw1\n");
  const CliRun r = RunCli("set-network --delay short --user root --password-file " + wrong.path() +
                          " --mac 02:00:00:00:01:20 --dhcp --format csv");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.out, kCsvHeader + "198.18.1.20,80,02:00:00:00:01:20,M-3,P,Username or password Error.\r\n");
  const std::vector<std::string> packages = Packages(sim);
  EXPECT_EQ(packages.size(), 4u) << "one per adapter address";
  for (const std::string& p : packages)
    EXPECT_EQ(p, Package("M-3", "P", "198.18.1.20", "02:00:00:00:01:20", "dhcp",
                         kDigestRootNotPw1));
}

TEST(CliSetNetworkLab, PlanSetsItsDevicesAndReportsAMissingOne) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(Site());
  ASSERT_TRUE(sim.running());
  const TempFile password("pw1\n");
  // Q's row is DHCP; P keeps its netmask, gateway and DNS by empty cells.
  const TempFile plan("MAC,Mode,IP,Netmask,Gateway,DNS\r\n"
                      "02:00:00:00:01:21,dhcp,,,,\r\n"
                      "02:00:00:00:01:20,static,198.18.1.61,,,\r\n"
                      "02:00:00:00:01:99,static,198.18.1.62,,,\r\n");
  const CliRun r = RunCli(SetNetwork(password, "--plan " + plan.path() + " --format json"));
  EXPECT_EQ(r.status, 3) << "the device not found counts as failed\n" << r.err;
  // In the order of the device list (by model: Q before P), the missing MAC last.
  EXPECT_EQ(r.out,
            "[\n"
            "  {\"ip\": \"198.18.1.21\", \"port\": \"80\", \"mac\": \"02:00:00:00:01:21\", "
            "\"model\": \"M-2\", \"name\": \"Q\", \"result\": \"Successfully allocated.\"},\n"
            "  {\"ip\": \"198.18.1.20\", \"port\": \"80\", \"mac\": \"02:00:00:00:01:20\", "
            "\"model\": \"M-3\", \"name\": \"P\", \"result\": \"Successfully allocated.\"},\n"
            "  {\"ip\": \"\", \"port\": \"\", \"mac\": \"02:00:00:00:01:99\", \"model\": \"\", "
            "\"name\": \"\", \"result\": \"not found\"}\n"
            "]\n");
  // Q asks for no credentials: the digest of ":" travels for it.
  EXPECT_EQ(Packages(sim),
            (std::vector<std::string>{
                Package("M-2", "Q", "198.18.1.21", "02:00:00:00:01:21", "dhcp", kDigestEmpty),
                Package("M-3", "P", "198.18.1.61", "02:00:00:00:01:20", "static", kDigestRootPw1)}));
}

TEST(CliSetNetworkLab, PlanWithABadRowSendsNothing) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(Site());
  ASSERT_TRUE(sim.running());
  const TempFile password("pw1\n");
  const TempFile plan("mac,ip,gateway\n"
                      "02:00:00:00:01:20,198.18.1.61,\n"
                      "02:00:00:00:01:21,198.18.1.62,10.0.0.1\n"
                      "02:00:00:00:01:22,198.18.1.51,\n");
  const CliRun r = RunCli(SetNetwork(password, "--plan " + plan.path()));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "scanvale-cli set-network: line 3 (02:00:00:00:01:21): Unresonable Gateway - [10.0.0.1]\n"
            "scanvale-cli set-network: line 4 (02:00:00:00:01:22): IP address conflict [198.18.1.51]\n"
            "scanvale-cli set-network: nothing was sent\n");
  EXPECT_TRUE(Packages(sim).empty());
}

TEST(CliSetNetworkLab, DryRunPrintsTheRowsAndSendsNothing) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(Site());
  ASSERT_TRUE(sim.running());
  const TempFile password("pw1\n");
  // Without --sort the rows follow the list's model order: R, Q, P.
  const CliRun r = RunCli(SetNetwork(password,
      "--mac 02:00:00:00:01:20 --mac 02:00:00:00:01:21 --mac 02:00:00:00:01:22 "
      "--assign 198.18.1.50 --dns 198.18.1.254 --dry-run --format csv"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "IP,Port,MAC,Model,Name,Mode,New IP,New Netmask,New Gateway,New DNS\r\n"
            "198.18.1.22,80,02:00:00:00:01:22,M-1,R,static,198.18.1.50,255.255.255.0,198.18.1.254,198.18.1.254\r\n"
            "198.18.1.21,80,02:00:00:00:01:21,M-2,Q,static,198.18.1.52,255.255.255.0,198.18.1.254,198.18.1.254\r\n"
            "198.18.1.20,80,02:00:00:00:01:20,M-3,P,static,198.18.1.53,255.255.255.0,198.18.1.254,198.18.1.254\r\n");
  EXPECT_TRUE(Packages(sim).empty());
}

TEST(CliSetNetworkLab, AssignByMacGivesConsecutiveAddressesSkippingATakenOne) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(Site());
  ASSERT_TRUE(sim.running());
  const TempFile password("pw1\n");
  const CliRun r = RunCli(SetNetwork(password,
      "--mac 02:00:00:00:01:22 --mac 02:00:00:00:01:20 --mac 02:00:00:00:01:21 "
      "--assign 198.18.1.50 --sort mac --yes --format csv"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kCsvHeader +
                       "198.18.1.20,80,02:00:00:00:01:20,M-3,P,Successfully allocated.\r\n"
                       "198.18.1.21,80,02:00:00:00:01:21,M-2,Q,Successfully allocated.\r\n"
                       "198.18.1.22,80,02:00:00:00:01:22,M-1,R,Successfully allocated.\r\n");
  EXPECT_EQ(Packages(sim),
            (std::vector<std::string>{
                Package("M-3", "P", "198.18.1.50", "02:00:00:00:01:20", "static", kDigestRootPw1),
                Package("M-2", "Q", "198.18.1.52", "02:00:00:00:01:21", "static", kDigestEmpty),
                Package("M-1", "R", "198.18.1.53", "02:00:00:00:01:22", "static", kDigestRootPw1)}));
}

TEST(CliSetNetworkLab, SavedListAndAnAdapterThatCannotBeUsed) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(Site());
  ASSERT_TRUE(sim.running());
  const TempFile password("pw1\n");
  const CliRun search = RunCli("search --adapter 198.18.1.1 --delay short --format json");
  ASSERT_EQ(search.status, 0) << search.err;
  const TempFile list(search.out);

  // 198.18.9.9 is no address of this host: nothing can be sent from it.
  CliRun r = RunCli("set-network --devices " + list.path() + " --adapter 198.18.9.9 --password-file " +
                    password.path() + " --mac 02:00:00:00:01:21 --dhcp");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "scanvale-cli set-network: the adapter 198.18.9.9 could not be used to send\n");
  EXPECT_TRUE(Packages(sim).empty());

  // The same list on the adapter that can: the device named, and one that is not in the list.
  r = RunCli("set-network --devices " + list.path() + " --adapter 198.18.1.1 --password-file " +
             password.path() + " --mac 02:00:00:00:01:21 --dhcp --format csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kCsvHeader + "198.18.1.21,80,02:00:00:00:01:21,M-2,Q,Successfully allocated.\r\n");
  EXPECT_EQ(Packages(sim), (std::vector<std::string>{Package(
                               "M-2", "Q", "198.18.1.21", "02:00:00:00:01:21", "dhcp", kDigestEmpty)}));
}

}  // namespace
}  // namespace scanvale
