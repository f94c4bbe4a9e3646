// `scanvale-cli upgrade`, `config-upload` and `api` end to end against simulated devices: the
// requests each device received, the printed results and the exit status, the batches of
// seven, and the refusals that send nothing.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/devsim.h"
#include "support/lab_guard.h"

namespace scanvale {
namespace {

using namespace std::chrono_literals;
using testing::DevSim;
using testing::CliRun;
using testing::DevSimRecord;

// Multipart boundary the CLI must use for uploads; ExpectedBody builds the byte-exact body with
// it, so any other boundary fails the body comparisons.
constexpr const char* kBoundary = "---------------------------7db2a13320374";
// Printed on stderr after an upgrade that uploaded something; tests check that it appears after
// success and is absent after a refusal or a failed login.
constexpr const char* kRebootNotice = "Camera(s) will require 5~10 mins to reboot";

// One simulated device: link picks the subnet 198.18.(link+1).x, web is raw JSON spliced unquoted
// into the simulator's "web" field, and password is what the simulator accepts for admin; Run
// always sends 8629, so "other" makes that device refuse the login.
struct SiteDevice {
  std::string ip;
  std::string mac;
  int link = 0;
  std::string web = "{}";
  std::string password = "8629";
};

// Link and last byte become the two final hex octets: Mac(1, 13) gives "00:1A:2C:00:01:0D".
std::string Mac(int link, int last) {
  char mac[32];
  std::snprintf(mac, sizeof mac, "00:1A:2C:00:%02X:%02X", link, last);
  return mac;
}

SiteDevice On(int link, int last, std::string web = "{}", std::string password = "8629") {
  return {"198.18." + std::to_string(link + 1) + "." + std::to_string(last), Mac(link, last), link,
          std::move(web), std::move(password)};
}

// Link 0: the devices single commands and the API aim at; link 1: fifteen for the batches,
// the fourth of them slow, so the first batch ends well after the rest of it.
const std::vector<SiteDevice>& Site() {
  // Built once on first call; the references Site() and Device() hand out stay valid for the whole
  // test program.
  static const std::vector<SiteDevice> site = [] {
    std::vector<SiteDevice> s = {
        On(0, 50),                                                     // generic: API path
        On(0, 52, R"({"platform": "A5S66", "build_date": "Oct 12 2011"})"),  // too old for main.bin
        On(0, 55),
        On(0, 56, R"({"fallback": true})"),  // the version query is unavailable
        On(0, 57, "{}", "other"),            // refuses admin:8629
        On(0, 70), On(0, 71), On(0, 72, "{}", "other"),
    };
    for (int i = 0; i < 15; ++i) s.push_back(On(1, 10 + i, i == 3 ? R"({"delay_ms": 400})" : "{}"));
    return s;
  }();
  return site;
}

// Simulator configuration: every device asks for credentials (idpw "1") with admin and its own
// password, and web must already be valid JSON because it is not quoted.
std::string SiteJson() {
  std::string json = R"({"devices": [)";
  for (std::size_t i = 0; i < Site().size(); ++i) {
    const SiteDevice& d = Site()[i];
    // A separator goes before every entry except the first, so the array has no trailing comma.
    json += std::string(i ? ",\n" : "") + R"({"name": "N)" + d.ip + R"(", "model": "M1", "proj": "IP-Cam", "ip": ")" +
            d.ip + R"(", "trigger_port": "80", "netmask": "255.255.255.0", "mac": ")" + d.mac +
            R"(", "idpw": "1", "link": )" + std::to_string(d.link) +
            R"(, "credentials": {"id": "admin", "password": ")" + d.password + R"("}, "web": )" +
            d.web + "}";
  }
  return json + "]}";
}

// The device list `scanvale-cli search --format json` prints, for the given devices, in
// this order.
std::string DeviceListJson(const std::vector<SiteDevice>& devices) {
  // Mirrors the search command's JSON, with gateway, dns, dev, note, vendor and firmware left
  // empty, so a test can hand the CLI a list without running a search.
  std::string json = "[\n";
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const SiteDevice& d = devices[i];
    json += std::string(i ? ",\n" : "") + R"(  {"model": "M1", "proj": "IP-Cam", "name": "N)" + d.ip +
            R"(", "ip": ")" + d.ip + R"(", "trigger_port": "80", "netmask": "255.255.255.0", )" +
            R"("gateway": "", "dns": "", "mac": ")" + d.mac +
            R"(", "dev": "", "note": "", "idpw": "1", "vendor": "", "firmware": ""})";
  }
  return json + "\n]\n";
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, and
// /dev/null gives the empty standard input Run uses by default.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything before the first CRLF; without a CRLF, find returns npos and the whole record is
// kept.
std::string RequestLine(const DevSimRecord& r) { return r.bytes.substr(0, r.bytes.find("\r\n")); }

// Strips the CR of each CRLF line and drops blank lines, so CSV output compares line by line
// without line-ending noise.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// One simulator serves the whole suite; since each test only looks at records timed at or after
// its own since_, traffic left by earlier tests is ignored.
class CliUpload : public ::testing::Test {
 protected:
  // Outside the lab nothing is created and sim_ stays null.
  static void SetUpTestSuite() {
    if (!::scanvale::testing::InsideLab()) return;
    sim_ = new DevSim(SiteJson());
    dir_ = new std::filesystem::path(std::filesystem::path(sim_->folder()) / "cli");
    std::filesystem::create_directories(*dir_);
    // 64 KiB plus 5 bytes of varying content (i * 7 + i / 251), large enough that a truncated or
    // reordered upload shows up in the body comparison.
    std::string bytes(64 * 1024 + 5, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    // Puts the HTTP header terminator inside the payload at offset 1000, so a body cut at the
    // first blank line would not match ExpectedBody.
    bytes.replace(1000, 4, "\r\n\r\n");
    payload_ = bytes;
    // All three files hold the same bytes; only the name differs, which is what config-upload
    // checks ("File Error." for uImage).
    for (const char* name : {"uImage", "main.bin", "config_file_07"})
      std::ofstream(*dir_ / name, std::ios::binary) << bytes;
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }
  // Marks the start time that Requests and AllRequests filter on.
  void SetUp() override {
    SCANVALE_REQUIRE_LAB();
    ASSERT_TRUE(sim_ && sim_->running());
    since_ = testing::SteadySeconds();
  }

  // Path of a file in the suite's working folder inside the simulator's folder.
  static std::string File(const std::string& name) { return (*dir_ / name).string(); }

  // A device list file holding `devices`, in this order.
  static std::string ListOf(const std::vector<SiteDevice>& devices, const std::string& name) {
    const std::string path = File(name);
    std::ofstream(path, std::ios::binary) << DeviceListJson(devices);
    return path;
  }

  // Looks a site device up by address.
  static const SiteDevice& Device(const std::string& ip) {
    return *std::find_if(Site().begin(), Site().end(), [&](const SiteDevice& d) { return d.ip == ip; });
  }

  // Runs the CLI with the password from the environment and no terminal on stdin; `stdinFrom`
  // feeds a file to standard input.
  static CliRun Run(const std::string& args, const std::string& stdinFrom = "/dev/null") {
    // The password arrives by environment and equals the default device password, so only devices
    // set to "other" refuse it.
    return testing::RunScanvaleCli(args, "SCANVALE_PASSWORD=8629", ReadAll(stdinFrom));
  }

  // The requests `ip` received since the test began.
  std::vector<DevSimRecord> Requests(const std::string& ip) const {
    // Keeps HTTP records sent to ip:80 no earlier than since_, in the simulator's record order.
    std::vector<DevSimRecord> out;
    for (const DevSimRecord& r : sim_->Records())
      if (r.proto == "http" && r.dst == ip + ":80" && r.t >= since_) out.push_back(r);
    return out;
  }
  std::vector<std::string> RequestLines(const std::string& ip) const {
    std::vector<std::string> out;
    for (const DevSimRecord& r : Requests(ip)) out.push_back(RequestLine(r));
    return out;
  }
  // Counts HTTP requests to any device since the test began; each comparison adds 0 or 1.
  std::size_t AllRequests() const {
    std::size_t n = 0;
    for (const DevSimRecord& r : sim_->Records()) n += r.proto == "http" && r.t >= since_;
    return n;
  }

  // The body of the newest upload `ip` stored.
  static std::string LastBody(const std::string& ip) {
    int newest = 0;
    const std::string prefix = ip + "_80_";
    for (const auto& entry : std::filesystem::directory_iterator(sim_->folder() + "/uploads")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(prefix) && name.ends_with(".body"))
        newest = std::max(newest, std::stoi(name.substr(prefix.size())));
    }
    // If no file matches, newest stays 0 and the result is empty, which never equals ExpectedBody.
    return newest ? ReadAll(sim_->folder() + "/uploads/" + prefix + std::to_string(newest) + ".body")
                  : std::string();
  }

  // The exact form the device must receive: one part named "dummy" with the file name, typed
  // application/octet-stream, then the payload and the closing boundary.
  static std::string ExpectedBody(const std::string& name) {
    return std::string("--") + kBoundary + "\r\n" +
           "Content-Disposition: form-data; name=\"dummy\"; filename=\"" + name + "\"\r\n" +
           "Content-Type: application/octet-stream\r\n\r\n" + payload_ + "\r\n--" + kBoundary +
           "--\r\n";
  }

  static DevSim* sim_;
  static std::filesystem::path* dir_;
  static std::string payload_;
  // Per-test start time on the steady clock; tests that run the CLI twice reset it between runs.
  double since_ = 0;
};

DevSim* CliUpload::sim_ = nullptr;
std::filesystem::path* CliUpload::dir_ = nullptr;
std::string CliUpload::payload_;

// "ip,port,mac,model,name,result" rows of a CSV result, header left out.
std::vector<std::string> CsvRows(const std::string& out) {
  // Drops the header row, keeping only device rows.
  std::vector<std::string> rows = Lines(out);
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

std::string CsvRow(const SiteDevice& d, const std::string& result) {
  // Matches the columns DeviceListJson writes: port 80, model M1 and name "N" followed by the
  // address.
  return d.ip + ",80," + d.mac + ",M1,N" + d.ip + "," + result;
}

TEST_F(CliUpload, FifteenDevicesAreUpgradedInBatchesOfSevenSevenAndOne) {
  std::vector<SiteDevice> devices(Site().end() - 15, Site().end());
  const CliRun r = Run("upgrade --devices " + ListOf(devices, "fifteen.json") +
                       " --all --file " + File("uImage") + " --format csv --yes");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected;
  for (const SiteDevice& d : devices) expected.push_back(CsvRow(d, "Upload finished!"));
  EXPECT_EQ(CsvRows(r.out), expected);
  EXPECT_NE(r.err.find(kRebootNotice), std::string::npos) << r.err;

  // Times of the first and last request each device received since the test began.
  auto first = [&](int i) { return Requests(devices[i].ip).front().t; };
  auto last = [&](int i) { return Requests(devices[i].ip).back().t; };
  for (const SiteDevice& d : devices) {
    // Every device gets the platform query (with an absolute URI), the pre-upgrade check and the
    // upload, in that order.
    ASSERT_EQ(RequestLines(d.ip),
              (std::vector<std::string>{
                  "GET http://" + d.ip + "/cgi-bin/admin/getplatform.cgi HTTP/1.1",
                  "GET /cgi-bin/admin/beforeupgrade.cgi HTTP/1.1",
                  "POST /cgi-bin/admin/firmwareupgrade.cgi?filename=uImage HTTP/1.1"}));
  }
  // A batch starts only after every device of the one before has received its last request,
  // and each batch's devices all started before any of the next.
  const std::vector<std::pair<int, int>> batches = {{0, 7}, {7, 14}, {14, 15}};
  // For each batch, the earliest first request must come after the latest last request of the
  // batch before: the batches are indices 0-6, 7-13 and 14.
  for (std::size_t b = 1; b < batches.size(); ++b) {
    // Start begins far above any steady-clock value so the first min replaces it.
    double previousEnd = 0, start = 1e18;
    for (int i = batches[b - 1].first; i < batches[b - 1].second; ++i)
      previousEnd = std::max(previousEnd, last(i));
    for (int i = batches[b].first; i < batches[b].second; ++i) start = std::min(start, first(i));
    EXPECT_GT(start, previousEnd) << "batch " << b;
  }
  // Seven at once: the first batch's checks all arrive before the slow device's upload ends.
  for (int i = 0; i < 7; ++i) EXPECT_LT(first(i), last(3)) << devices[i].ip;
}

TEST_F(CliUpload, OneDeviceReportsTheWindowsMessageAsItsResult) {
  const SiteDevice& generic = Device("198.18.1.50");
  const std::string list = ListOf({generic, Device("198.18.1.52")}, "two.json");
  const CliRun ok =
      Run("upgrade --devices " + list + " --ip 198.18.1.50 --file " + File("uImage") + " --format csv");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(CsvRows(ok.out), std::vector<std::string>{CsvRow(generic, "Upload finished!")});
  EXPECT_NE(ok.err.find(kRebootNotice), std::string::npos);
  // The whole run, upload included, must finish within 20 seconds.
  EXPECT_LT(ok.seconds, 20) << "the outcome box must not hold the worker";
  const std::vector<DevSimRecord> requests = Requests(generic.ip);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(RequestLine(requests[2]), "POST /cgi-bin/admin/firmwareupgrade.cgi?filename=uImage HTTP/1.1");
  EXPECT_NE(requests[2].bytes.find("\r\nAuthorization: Basic YWRtaW46ODYyOQ==\r\n"), std::string::npos);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both 64 KiB strings.
  EXPECT_TRUE(LastBody(generic.ip) == ExpectedBody("uImage"));

  // main.bin to firmware without the P/T/Z mark: refused after the check, nothing uploaded.
  since_ = testing::SteadySeconds();
  const CliRun old = Run("upgrade --devices " + list + " --mac 00:1a:2c:00:00:34 --file " +
                         File("main.bin") + " --format json");
  // Exit status 3 when a selected device failed.
  EXPECT_EQ(old.status, 3);
  EXPECT_NE(old.out.find(R"("result": "FW is too old.")"),
            std::string::npos)
      << old.out;
  EXPECT_EQ(old.err.find(kRebootNotice), std::string::npos);
  // beforeupgrade.cgi and firmwareupgrade.cgi both contain "upgrade", so only the platform query
  // may have reached the device.
  for (const std::string& line : RequestLines("198.18.1.52"))
    EXPECT_EQ(line.find("upgrade"), std::string::npos) << line;
}

TEST_F(CliUpload, ARefusedLoginFailsOnlyItsOwnDevice) {
  const SiteDevice& locked = Device("198.18.1.57");
  const SiteDevice& open = Device("198.18.1.55");
  const std::string list = ListOf({locked, open}, "locked.json");
  const CliRun one = Run("upgrade --devices " + list + " --ip " + locked.ip + " --file " +
                         File("uImage") + " --format csv");
  EXPECT_EQ(one.status, 3);
  EXPECT_EQ(CsvRows(one.out), std::vector<std::string>{CsvRow(locked, "Login failed!")});
  EXPECT_EQ(one.err.find(kRebootNotice), std::string::npos);

  // With --all the locked device still fails, and the open one is still upgraded; one failure is
  // enough for status 3.
  const CliRun both = Run("upgrade --devices " + list + " --all --file " + File("uImage") +
                          " --format csv");
  EXPECT_EQ(both.status, 3);
  EXPECT_EQ(CsvRows(both.out), (std::vector<std::string>{CsvRow(locked, "Login failed!"),
                                                         CsvRow(open, "Upload finished!")}));
  // rfind with position 0 only matches at the start, so no request line may begin with POST.
  for (const std::string& line : RequestLines(locked.ip))
    EXPECT_EQ(line.rfind("POST", 0), std::string::npos) << line;
}

TEST_F(CliUpload, ConfigurationUploadFromAPipedListGoesWhereTheVersionQuerySays) {
  const SiteDevice& plain = Device("198.18.1.55");
  const SiteDevice& fallback = Device("198.18.1.56");
  // "--devices -" reads the list from standard input, which Run fills with the file ListOf wrote.
  const CliRun r = Run("config-upload --devices - --all --file " + File("config_file_07") +
                           " --format csv --yes",
                       ListOf({plain, fallback}, "config.json"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CsvRows(r.out), (std::vector<std::string>{CsvRow(plain, "Upload finished!"),
                                                      CsvRow(fallback, "Upload finished!")}));
  // A device whose version query answers gets admin/restore.cgi; the fallback device, whose query
  // is unavailable, gets restore_config.cgi.
  EXPECT_EQ(RequestLines(plain.ip).back(),
            "POST /cgi-bin/admin/restore.cgi?filename=config_file_07 HTTP/1.1");
  EXPECT_EQ(RequestLines(fallback.ip).back(),
            "POST /cgi-bin/restore_config.cgi?filename=config_file_07 HTTP/1.1");
  EXPECT_TRUE(LastBody(fallback.ip) == ExpectedBody("config_file_07"));
}

TEST_F(CliUpload, TheDefaultSearchFindsTheDeviceAndAMissingNameFails) {
  // No list is given, so the CLI searches on the adapter; the second MAC belongs to no site
  // device.
  const CliRun r = Run("upgrade --adapter 198.18.1.1 --delay short --ip 198.18.1.50 --mac 02:00:00:00:00:99 --file " +
                       File("uImage") + " --format csv");
  EXPECT_EQ(r.status, 3) << r.err;
  const std::vector<std::string> rows = CsvRows(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out;
  EXPECT_EQ(rows[0], CsvRow(Device("198.18.1.50"), "Upload finished!"));
  // A device not found keeps only its MAC, with the other columns empty, and still makes the
  // status 3.
  EXPECT_EQ(rows[1], ",,02:00:00:00:00:99,,,not found");
  EXPECT_EQ(RequestLines("198.18.1.50").size(), 3u);
}

TEST_F(CliUpload, OnATerminalTheQuestionNamesTheDevicesAndNoSendsNothing) {
  const std::vector<SiteDevice> devices = {Device("198.18.1.50"), Device("198.18.1.55")};
  const std::string cli = "SCANVALE_PASSWORD=8629 " + std::string(SCANVALE_BINARY_DIR) +
                          "/src/cli/scanvale-cli upgrade --devices " +
                          ListOf(devices, "asked.json") + " --all --file " + File("uImage");
  // Answer typed at the prompt, expected exit status, and expected HTTP requests in total: "y"
  // means 3 requests for each of the two devices.
  struct Case {
    const char* answer;
    int status;
    std::size_t requests;
  };
  for (const Case& c : {Case{"n", 2, 0}, Case{"y", 0, 6}}) {
    since_ = testing::SteadySeconds();
    // `script` gives the command a terminal for its standard input.
    FILE* pipe = popen(("printf '" + std::string(c.answer) + "\\n' | script -qec \"" + cli +
                        "\" /dev/null")
                           .c_str(),
                       "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buffer;
    // Reads until end of file, collecting the prompt and everything else the command printed.
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
      out.append(buffer.data(), n);
    // pclose returns a wait status; a command ended by a signal is reported as -1 so it never
    // matches.
    const int status = pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.answer << "\n" << out;
    // The prompt counts the selected devices, and it appears whatever the answer.
    EXPECT_NE(out.find("Upgrade 2 devices? [y/N]"), std::string::npos) << out;
    EXPECT_EQ(AllRequests(), c.requests) << c.answer;
  }
}

TEST_F(CliUpload, RefusalsSendNothing) {
  const std::string list = ListOf({Device("198.18.1.70"), Device("198.18.1.71"), Device("198.18.1.72")},
                                  "refusals.json");
  struct Case {
    std::string args;
    std::string message;
  };
  // Missing selection, a file that does not suit config-upload, no file at all, and a decrement
  // that would go below zero: with --number 1 the three devices would get 1, 0 and -1.
  const std::vector<Case> cases = {
      {"upgrade --devices " + list + " --file " + File("uImage"), "--mac, --ip or --all"},
      {"config-upload --devices " + list + " --file " + File("config_file_07"), "--mac, --ip or --all"},
      {"api --devices " + list + " --command cgi-bin/admin/restart.cgi", "--mac, --ip or --all"},
      {"config-upload --devices " + list + " --all --file " + File("uImage"), "File Error."},
      {"upgrade --devices " + list + " --all", "No file selected."},
      // The last of three devices would get -1.
      {"api --devices " + list + " --all --command x?n=%d --number 1 --mode decrement",
       "Number is too small to send cmd."},
  };
  for (const Case& c : cases) {
    const CliRun r = Run(c.args);
    // Every refusal exits 2, explains itself on stderr and prints no result rows.
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
  // Checked once after all cases, so none of the six runs reached any device.
  EXPECT_EQ(AllRequests(), 0u);
}

TEST_F(CliUpload, ApiNumbersTheDevicesInListOrder) {
  const std::vector<SiteDevice> devices = {Device("198.18.1.71"), Device("198.18.1.70"),
                                           Device("198.18.1.72")};
  // %d becomes 8000 plus the device's position in the list: .71 gets 8000, .70 gets 8001, .72 gets
  // 8002.
  const CliRun r = Run("api --devices " + ListOf(devices, "api.json") +
                       " --all --command 'cgi-bin/admin/param.cgi?action=update&Network.HTTP.Port=%d'"
                       " --number 8000 --mode increment --format csv");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(CsvRows(r.out), (std::vector<std::string>{CsvRow(devices[0], "Send API Cmd OK"),
                                                      CsvRow(devices[1], "Send API Cmd OK"),
                                                      CsvRow(devices[2], "Unauthorized")}));
  // Each device receives exactly one GET, with its own number, including the one that refused.
  for (std::size_t i = 0; i < devices.size(); ++i)
    EXPECT_EQ(RequestLines(devices[i].ip),
              std::vector<std::string>{"GET /cgi-bin/admin/param.cgi?action=update&Network.HTTP.Port=" +
                                       std::to_string(8000 + i) + " HTTP/1.1"});
}

TEST_F(CliUpload, ApiFactoryDefaultEndsWithTheWindowsNotice) {
  const SiteDevice& device = Device("198.18.1.70");
  const CliRun r = Run("api --devices " + ListOf({device}, "default.json") +
                       " --ip 198.18.1.70 --command cgi-bin/kesttest/default_test.cgi --format csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CsvRows(r.out), std::vector<std::string>{CsvRow(device, "Send API Cmd OK")});
  // The notice goes to stderr with the command's prefix, leaving the CSV on stdout untouched.
  EXPECT_NE(r.err.find("scanvale-cli api: Factory default need to wait a few seconds to reboot system."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(RequestLines(device.ip),
            std::vector<std::string>{"GET /cgi-bin/kesttest/default_test.cgi HTTP/1.1"});
}

}  // namespace
}  // namespace scanvale
