// scanvale-cli's device commands against a simulated site: which devices a command chooses,
// where its credentials come from, and that "version", "restart" and "default" send exactly
// the window's requests and print the window's result texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "support/cli_runner.h"
#include "support/devsim.h"
#include "support/lab_guard.h"

namespace scanvale {
namespace {

using testing::CliRun;
using testing::DevSim;
using testing::DevSimRecord;
using testing::RunScanvaleCli;
using testing::WriteTempFile;

// "admin" / "8629" opens Cam, Lister and the recorder; Locked wants another password.
constexpr const char* kSite = R"({
  "devices": [
    {"name": "Cam", "model": "KC-1", "proj": "IP-Cam", "ip": "198.18.1.40", "trigger_port": "80",
     "netmask": "255.255.255.0", "mac": "00:1A:2B:00:01:40", "link": 0,
     "credentials": {"id": "admin", "password": "8629"}, "web": {"firmware": "V2.1.7"}},
    {"name": "Lister", "model": "KC-2", "proj": "IP-Cam", "ip": "198.18.1.41",
     "trigger_port": "80", "netmask": "255.255.255.0", "mac": "00:1A:2B:00:01:41", "link": 0,
     "credentials": {"id": "admin", "password": "8629"},
     "web": {"fallback": true, "firmware": "L4.0.2"}},
    {"name": "Locked", "model": "KC-3", "proj": "IP-Cam", "ip": "198.18.1.42",
     "trigger_port": "80", "netmask": "255.255.255.0", "mac": "00:1A:2B:00:01:42", "link": 0,
     "credentials": {"id": "admin", "password": "other"}},
    {"name": "Recorder", "model": "KR-9", "proj": "DVR", "ip": "198.18.2.44",
     "trigger_port": "8080", "netmask": "255.255.255.0", "mac": "00:1A:2B:00:01:44", "link": 1,
     "credentials": {"id": "admin", "password": "8629"}, "web": {"thread_id": "7"}}
  ]
})";

// One object of the device list, with netmask fixed and gateway, dns, note, vendor and firmware
// left empty. Its fields are written in the order search's JSON output uses.
std::string ListObject(const char* model, const char* proj, const char* name, const char* ip,
                       const char* port, const char* mac) {
  return std::string("  {\"model\": \"") + model + "\", \"proj\": \"" + proj + "\", \"name\": \"" +
         name + "\", \"ip\": \"" + ip + "\", \"trigger_port\": \"" + port +
         "\", \"netmask\": \"255.255.255.0\", \"gateway\": \"\", \"dns\": \"\", \"mac\": \"" + mac +
         "\", \"dev\": \"0\", \"note\": \"\", \"idpw\": \"1\", \"vendor\": \"\", \"firmware\": \"\"}";
}

// The site as `scanvale-cli search --format json` prints it, so most tests need no search.
std::string SiteList() {
  // The same four devices as kSite, in the same order. The returned path is given to --devices so
  // a test can skip the search.
  return WriteTempFile(
      "site.json",
      "[\n" + ListObject("KC-1", "IP-Cam", "Cam", "198.18.1.40", "80", "00:1A:2B:00:01:40") + ",\n" +
          ListObject("KC-2", "IP-Cam", "Lister", "198.18.1.41", "80", "00:1A:2B:00:01:41") + ",\n" +
          ListObject("KC-3", "IP-Cam", "Locked", "198.18.1.42", "80", "00:1A:2B:00:01:42") + ",\n" +
          ListObject("KR-9", "DVR", "Recorder", "198.18.2.44", "8080", "00:1A:2B:00:01:44") +
          "\n]\n");
}

class CliCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The simulator is made only inside the lab. SetUp then asserts it exists and is running
    // before each test.
    if (::scanvale::testing::InsideLab()) sim_ = new DevSim(kSite);
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  void SetUp() override {
    SCANVALE_REQUIRE_LAB();
    ASSERT_TRUE(sim_ && sim_->running());
    // The simulator is shared by every test, so Requests counts only the records from this test's
    // start onwards.
    since_ = testing::SteadySeconds();
  }

  // The request lines the simulated devices received during this test, "ip:port GET /..".
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    for (const DevSimRecord& r : sim_->Records())
      if (r.proto == "http" && r.t >= since_)
        lines.push_back(r.dst + " " + r.bytes.substr(0, r.bytes.find(" HTTP/1.1")));
    return lines;
  }

  static DevSim* sim_;
  double since_ = 0;
};

DevSim* CliCommands::sim_ = nullptr;

// Without a name every device is asked; the results keep the order of the device list.
TEST_F(CliCommands, VersionAsksEveryDeviceOfASearch) {
  const CliRun r = RunScanvaleCli("version --adapter all --delay short --format csv",
                                  "SCANVALE_PASSWORD=8629");
  // Status 3 follows from one device's failure result while the others succeed; usage errors give
  // 2, as ChoicesAreRequiredAndChecked expects.
  EXPECT_EQ(r.status, 3) << r.err;  // Locked refused
  EXPECT_EQ(r.out,
            "IP,Port,MAC,Model,Name,Result\r\n"
            "198.18.1.40,80,00:1A:2B:00:01:40,KC-1,Cam,V2.1.7\r\n"
            "198.18.1.41,80,00:1A:2B:00:01:41,KC-2,Lister,L4.0.2\r\n"
            "198.18.1.42,80,00:1A:2B:00:01:42,KC-3,Locked,Unauthorized\r\n"
            "198.18.2.44,8080,00:1A:2B:00:01:44,KR-9,Recorder,V1.0.0\r\n");
  const std::vector<std::string> requests = Requests();
  // Lister must get exactly one listinfo.cgi version request.
  EXPECT_EQ(std::count(requests.begin(), requests.end(),
                       "198.18.1.41:80 GET /cgi-bin/listinfo.cgi?query=version"),
            1);
}

TEST_F(CliCommands, PipedSearchFeedsAChosenDevice) {
  const CliRun search = RunScanvaleCli("search --adapter all --delay short --format json");
  ASSERT_EQ(search.status, 0) << search.err;
  // The search's JSON is fed through standard input ("-"). The MAC is given in lower case and must
  // still choose only Cam, whose MAC is upper case.
  const CliRun r = RunScanvaleCli("version --devices - --mac 00:1a:2b:00:01:40 --format json",
                                  "SCANVALE_PASSWORD=8629", search.out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[\n  {\"ip\": \"198.18.1.40\", \"port\": \"80\", \"mac\": \"00:1A:2B:00:01:40\", "
            "\"model\": \"KC-1\", \"name\": \"Cam\", \"result\": \"V2.1.7\"}\n]\n");
  EXPECT_EQ(Requests(), std::vector<std::string>{
                            "198.18.1.40:80 GET /cgi-bin/admin/param.cgi?action=list&group="
                            "Properties.Firmware.Version"});
}

// A recorder restarts through its Digest login, a camera through the CGI, as from the window.
TEST_F(CliCommands, RestartTakesEachDevicesPath) {
  // --ip and --mac together choose two devices: the recorder and Cam.
  const CliRun r = RunScanvaleCli(
      "restart --devices " + SiteList() + " --ip 198.18.2.44 --mac 00:1A:2B:00:01:40 --yes",
      "SCANVALE_PASSWORD=8629");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("198.18.1.40  80    00:1A:2B:00:01:40  KC-1   Cam       Reboot OK"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Recorder  Reboot OK"), std::string::npos) << r.out;
  // The reboot warning goes to standard error, so the result table on standard output is
  // unchanged.
  EXPECT_NE(r.err.find("scanvale-cli restart: Camera(s) will require"), std::string::npos) << r.err;
  const std::vector<std::string> requests = Requests();
  // The recorder must log in before config.set, whose THREAD_ID 7 is kSite's thread_id. The camera
  // gets the single restart.cgi request.
  for (const char* expected :
       {"198.18.1.40:80 GET /cgi-bin/admin/restart.cgi", "198.18.2.44:8080 GET /auth/login",
        "198.18.2.44:8080 GET /auth/config.set?REBOOT&THREAD_ID=7"})
    EXPECT_NE(std::find(requests.begin(), requests.end(), expected), requests.end()) << expected;
}

TEST_F(CliCommands, DefaultResetsTheChosenDeviceOnly) {
  const CliRun r = RunScanvaleCli("default --devices " + SiteList() + " --ip 198.18.1.42 --yes --format csv",
                                  "SCANVALE_PASSWORD=8629");
  // Locked refuses the reset, yet exactly one request reached it and no other device was asked.
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.out, "IP,Port,MAC,Model,Name,Result\r\n"
                   "198.18.1.42,80,00:1A:2B:00:01:42,KC-3,Locked,Unauthorized\r\n");
  EXPECT_EQ(Requests(), std::vector<std::string>{"198.18.1.42:80 GET /cgi-bin/admin/factorydefault.cgi"});
}

// Only "version" may go without a choice; a name no device has is a failure of its own.
TEST_F(CliCommands, ChoicesAreRequiredAndChecked) {
  const std::string list = SiteList();
  for (const char* command : {"restart", "default"}) {
    const CliRun r = RunScanvaleCli(std::string(command) + " --devices " + list);
    // Without --mac, --ip or --all, both commands exit with status 2 and name those options.
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_NE(r.err.find("--mac, --ip or --all"), std::string::npos) << r.err;
  }
  const CliRun missing = RunScanvaleCli("restart --devices " + list + " --mac 02:00:00:00:99:99 --yes --format csv");
  EXPECT_EQ(missing.status, 3);
  // A MAC that no device has still gets a result row: the MAC as given, the other fields empty,
  // "not found", and status 3.
  EXPECT_EQ(missing.out, "IP,Port,MAC,Model,Name,Result\r\n,,02:00:00:00:99:99,,,not found\r\n");
  // A malformed MAC is a usage error, status 2, not a "not found" row.
  EXPECT_EQ(RunScanvaleCli("restart --devices " + list + " --mac nonsense").status, 2);
  // None of the refused or unmatched commands above may reach a device.
  EXPECT_TRUE(Requests().empty());
}

// --password-file, then SCANVALE_PASSWORD, then the window's remembered sign-in, then 8629.
TEST_F(CliCommands, CredentialsComeInTheirOrder) {
  const std::string list = SiteList();
  const std::string wrongFile = WriteTempFile("pw", "wrong\nsecond line\n");
  const std::string rightFile = WriteTempFile("pw", "8629\n");
  // Writes a remembering sign-in to folder/Scanvale/setting.xml and returns the folder, which each
  // case passes as its appdata.
  const auto settingsWith = [](const char* id, const char* password) {
    tSettingsState state;
    state.rememberMe = true;
    state.rememberID = id;
    state.rememberPW = password;
    const std::string folder = testing::MakeTempFolder();
    std::filesystem::create_directories(folder + "/Scanvale");
    std::ofstream(folder + "/Scanvale/setting.xml") << FormatSettings(state);
    return folder;
  };
  const std::string rememberedRight = settingsWith("admin", "8629");
  const std::string rememberedWrong = settingsWith("admin", "wrong");
  const struct {
    std::string options;
    std::string env;
    std::string appdata;
    const char* result;
  } cases[] = {
      {"--password-file " + wrongFile, "SCANVALE_PASSWORD=8629", "", "Unauthorized"},
      {"--password-file " + rightFile, "SCANVALE_PASSWORD=wrong", "", "V2.1.7"},
      {"", "SCANVALE_PASSWORD=wrong", rememberedRight, "Unauthorized"},
      {"", "", rememberedWrong, "Unauthorized"},
      {"", "", rememberedRight, "V2.1.7"},
      {"--user admin", "", "", "V2.1.7"},  // nothing given or remembered: 8629
      {"--user other", "", rememberedRight, "Unauthorized"},  // not admin's password
  };
  for (const auto& c : cases) {
    // Each case asks only Cam for its version, so the result column shows which credentials were
    // used: V2.1.7 or Unauthorized.
    const CliRun r = RunScanvaleCli(
        "version --devices " + list + " --ip 198.18.1.40 --format csv " + c.options, c.env, "",
        c.appdata);
    EXPECT_EQ(r.out, std::string("IP,Port,MAC,Model,Name,Result\r\n198.18.1.40,80,00:1A:2B:00:01:40,KC-1,Cam,") +
                         c.result + "\r\n")
        << c.options << " " << c.env << " " << c.appdata;
  }
}

}  // namespace
}  // namespace scanvale
