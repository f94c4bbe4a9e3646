// `upgrade`, `config-upload` and `api` refuse bad words before anything could be sent, and
// an upgrade's devices keep the grid rows they came from, whatever order the grid shows.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "maintenance/upgrade_devices.h"
#include "protocol/grid_sort.h"

namespace scanvale {
namespace {

using cli::Words;

// The password comes from here, so no case can stop at a prompt.
class PasswordInEnvironment {
 public:
  // Saves any earlier value and sets the password, so commands read it from the environment. The
  // destructor puts the old value back, or unsets it when there was none.
  PasswordInEnvironment() {
    if (const char* old = std::getenv("SCANVALE_PASSWORD")) old_ = old;
    setenv("SCANVALE_PASSWORD", "8629", 1);
  }
  ~PasswordInEnvironment() {
    if (old_) setenv("SCANVALE_PASSWORD", old_->c_str(), 1);
    else unsetenv("SCANVALE_PASSWORD");
  }

 private:
  std::optional<std::string> old_;
};

// Each test gets a temporary folder named with the process id, holding "uImage" and
// "config_file_01" with a few bytes each. TearDown removes the folder.
class CliUploadArgs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("cli_upload_args_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    for (const char* name : {"uImage", "config_file_01"}) std::ofstream(dir_ / name) << "bytes";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// Every case names a device list that does not exist: a case whose words pass every check
// ends at that list, never at a search, so nothing here can reach a network.
TEST_F(CliUploadArgs, BadWordsAreRefusedBeforeTheDevicesAreRead) {
  PasswordInEnvironment password;
  const std::string list = " --devices " + Path("missing/list.json");
  struct Case {
    int (*command)(const Words&);
    std::string words;
    std::string message;  // on stderr
  };
  // Every case must exit with status 2, print nothing on standard output, and put its message on
  // standard error. "--file=" counts as no file. The folder itself is not a regular file.
  // 2147483648 is one past the largest 32-bit int, so it is refused like "12a".
  const std::vector<Case> cases = {
      {cli::UpgradeCommand, "--file " + Path("uImage"), "--mac, --ip or --all"},
      {cli::UpgradeCommand, "--all", "No file selected."},
      {cli::UpgradeCommand, "--all --file=", "No file selected."},
      {cli::UpgradeCommand, "--all --file " + Path("absent.bin"), "No such file or directory"},
      {cli::UpgradeCommand, "--all --file " + dir_.string(), "not a regular file"},
      {cli::UpgradeCommand, "--all --file " + Path("uImage") + " --command x",
       "unknown option '--command'"},
      {cli::UpgradeCommand, "--all --file " + Path("uImage") + " --format xml", "--format"},
      {cli::UpgradeCommand, "--mac 00:1A:zz --file " + Path("uImage"), "--mac wants"},
      {cli::ConfigUploadCommand, "--all --file " + Path("uImage"), "File Error."},
      {cli::ConfigUploadCommand, "--ip 198.18.1.300 --file " + Path("config_file_01"), "--ip wants"},
      {cli::ApiCommand, "--all", "Command can not be null."},
      {cli::ApiCommand, "--all --command a=%d&b=%d --number 1", "Here supports only one %d."},
      {cli::ApiCommand, "--all --command a=%d", "Please insert a number to replace %d"},
      {cli::ApiCommand, "--all --command a=%d --number 12a", "Please insert a number to replace %d"},
      {cli::ApiCommand, "--all --command a=%d --number 2147483648", "Please insert a number to replace %d"},
      {cli::ApiCommand, "--all --command a --mode upward", "--mode wants"},
      {cli::ApiCommand, "--all --command a --yes", "unknown option '--yes'"},
      // Good words get as far as the device list.
      {cli::UpgradeCommand, "--all --file " + Path("uImage"), "--devices"},
      {cli::ConfigUploadCommand, "--all --file " + Path("config_file_01") + " --yes", "--devices"},
      {cli::ApiCommand, "--all --command a=%d --number 0 --mode decrement", "--devices"},
      {cli::ApiCommand, "--ip 198.18.1.5 --command cgi-bin/admin/restart.cgi --mode nochange", "--devices"},
  };
  for (const Case& c : cases) {
    Words words;
    std::istringstream in(c.words + list);
    // The words are split on whitespace, as a shell would split them without quoting.
    for (std::string word; in >> word;) words.push_back(word);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = c.command(words);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Status 2 holds for the good cases too, because they stop at the missing device list.
    EXPECT_EQ(status, 2) << c.words;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.words << "\n" << err;
    EXPECT_TRUE(out.empty()) << c.words;
  }
}

// All three commands' help must list the shared options. --command, --number and --mode must
// appear only in api's help, and --file and --yes only in the other two.
TEST_F(CliUploadArgs, HelpNamesEveryOption) {
  for (auto command : {cli::UpgradeCommand, cli::ConfigUploadCommand, cli::ApiCommand}) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(command({"--help"}), 0);
    const std::string help = ::testing::internal::GetCapturedStdout();
    for (const char* option : {"--devices", "--adapter", "--relay", "--protocol", "--delay",
                               "--filter", "--sort", "--mac", "--ip", "--all", "--user",
                               "--password-file", "--format", "--help", "--version", "Exit status"})
      EXPECT_NE(help.find(option), std::string::npos) << option;
    const bool api = command == cli::ApiCommand;
    for (const char* option : {"--command", "--number", "--mode"})
      EXPECT_EQ(help.find(option) != std::string::npos, api) << option;
    EXPECT_EQ(help.find("--file") != std::string::npos, !api);
    EXPECT_EQ(help.find("--yes") != std::string::npos, !api);
  }
}

// Builds a value-initialized record with model KC-1 and the given IP, trigger port and MAC.
tComUnitInfo Record(const std::string& ip, const std::string& mac, const std::string& port) {
  tComUnitInfo r{};
  SetField(r.model, "KC-1");
  SetField(r.ip, ip);
  SetField(r.trigger_port, port);
  SetField(r.mac, mac);
  return r;
}

// Devices are added in the order .30, .10, .20, with .20's MAC as "NULL". An ascending sort on the
// IP column then puts the grid rows in the order .10, .20, .30.
TEST(UpgradeDevices, EachDeviceKeepsItsRowInDeviceTableOrder) {
  DeviceTable table;
  table.AddFoundDevice(Record("198.18.1.30", "00:0F:7C:01:00:30", "8030"));
  table.AddFoundDevice(Record("198.18.1.10", "00:0F:7C:01:00:10", "8010"));
  table.AddFoundDevice(Record("198.18.1.20", "NULL", "80"));
  GridSortState sort;
  sort.m_SortReverse = false;
  SortGrid(table.grid, kColIp, sort);  // rows: .10, .20, .30

  // The pairs select grid rows 1 to 3. The result keeps device-table order (.30, then .10), and
  // each keeps its row after the sort: 3 and 1. The "NULL" MAC device at row 2 is left out.
  const std::vector<tUpgradeDevice> devices = UpgradeDevices(table, {{0, 1}, {0, 2}, {0, 3}});
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].info.ip, "198.18.1.30");
  EXPECT_EQ(devices[0].info.port, "8030");
  EXPECT_EQ(devices[0].row, 3);
  EXPECT_EQ(devices[1].info.ip, "198.18.1.10");
  EXPECT_EQ(devices[1].row, 1);

  // Row 3 after the sort is .30, so its port is 8030.
  EXPECT_EQ(SingleSelectInfo(table, 3).port, "8030");
  EXPECT_TRUE(SingleSelectInfo(table, 2).ip.empty());  // UPnP-only
}

}  // namespace
}  // namespace scanvale
