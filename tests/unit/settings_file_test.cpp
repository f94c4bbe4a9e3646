/*
 * Unit tests for the settings file: where its folder is found, what a first start writes and with
 * which modes, and how FormatSettings and ReadSettingsText turn a tSettingsState into key-value
 * text and back. They also check that CSettingsFile keeps an existing file whole when a write
 * fails or the file cannot be read. Helpers make a private temporary folder, read and write raw
 * bytes, and report a path's permission bits or a folder's sorted entries. AfterStart gives the
 * state every start ends with. AfterFirstRun gives a CSettingsFile whose folder already holds the
 * first-run file, so later SetCfg calls replace it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "protocol/diag_log.h"
#include "settings/remembered_credentials.h"
#include "settings/settings_file.h"
#include "support/atomic_file.h"

namespace scanvale {

// Lets googletest print a tSettingsState field by field when an EXPECT_EQ on two states fails;
// argument-dependent lookup finds it only because it sits in scanvale beside the type, not in the
// anonymous namespace.
void PrintTo(const tSettingsState& s, std::ostream* out) {
  *out << "{broadcast " << s.broadcast << ", relay " << s.relayFirstEntrySelected << " '"
       << s.relayText << "', protocol '" << s.protocolText << "', project '" << s.projectText
       << "', upnp " << s.upnpSearch << ", sort " << s.sortColumn << ", remember "
       << s.rememberMe << " '" << s.rememberID << "' '" << s.rememberPW << "', language "
       << s.language << "}";
}

namespace {

namespace fs = std::filesystem;

// The exact text a first start writes: eleven lines of one key and one value, with IpRelay given
// twice; two tests compare against it, so a change to the default file must be made here too.
const char kFirstRunFile[] =
    "SearchMethod Broadcast\n"
    "IpRelay 192.168.0.0\n"
    "IpRelay 192.168.0.0\n"
    "Protocol TCP\n"
    "ProjectType ALL\n"
    "UPnPSearch Disable\n"
    "CustomSort MODEL\n"
    "ID NULL\n"
    "PW NULL\n"
    "RememberMe Disable\n"
    "MultiLan 0\n";

// Owns a fresh folder under the system temporary directory for one test and deletes it, with
// everything below it, on destruction.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer; the data() of
    // a non-const std::string provides one.
    std::string pattern = (fs::temp_directory_path() / "scanvale-settings-XXXXXX").string();
    // mkdtemp creates the folder with mode 0700 and returns the filled-in pattern.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    // Gives the owner full rights back first, in case a test left the folder without them and
    // remove_all would fail; error codes keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Returns the whole file as raw bytes; a missing or unreadable file yields an empty string,
// because nothing is inserted from the failed stream.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  // The temporary stream flushes and closes at the end of the statement, so the file is complete
  // when WriteFile returns.
  std::ofstream(path, std::ios::binary) << text;
}

unsigned Mode(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Keeps only the permission, set-id and sticky bits; for example st_mode 0100600 for a regular
  // file becomes 0600. A failed stat leaves info zeroed and gives 0.
  return info.st_mode & 07777;
}

// Sorted names directly inside `folder`, so a test can show that nothing was left beside
// setting.xml.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What every start ends with, whatever the file says.
tSettingsState AfterStart(tSettingsState state, const std::string& customized = "<Customized>") {
  // Whatever the file held, a start selects the first relay entry and sets relay text, protocol
  // and project; callers pass the same relay placeholder they gave the reader.
  state.relayFirstEntrySelected = true;
  state.relayText = customized;
  state.protocolText = "TCP";
  state.projectText = "ALL";
  return state;
}

// A settings file whose first start has just written the first-run file in `folder`.
CSettingsFile AfterFirstRun(const std::string& folder) {
  CSettingsFile file;
  tSettingsState start;
  // The state passed in is thrown away; only the written first-run file and the path the object
  // recorded matter to callers.
  file.InitCfgIn(folder, "setting.xml", start);
  return file;
}

TEST(SettingsFile, FirstRunWritesTheDefaultFileForItsOwnerOnly) {
  // Runs once with no settings folder and once with an empty one, so a first run must create the
  // folder when it is missing.
  for (const bool folderExists : {false, true}) {
    SCOPED_TRACE(folderExists ? "folder without a file" : "no folder");
    TempFolder appdata;
    const fs::path folder = appdata.path() / "Scanvale";
    if (folderExists) fs::create_directory(folder);

    tSettingsState state;  // as the window starts
    // Values set before the start that a first run must reset: the check at the end expects the
    // defaults of tSettingsState{} again.
    state.rememberMe = true;
    state.language = 2;
    CSettingsFile file;
    const tInitCfgResult result = file.InitCfgIn(folder.string(), "setting.xml", state);

    EXPECT_TRUE(result.firstRun);
    // No file was read, so the result must not claim a language came from it.
    EXPECT_FALSE(result.effects.languageRead);
    EXPECT_EQ(file.SettingPath(), (folder / "setting.xml").string());
    EXPECT_EQ(ReadFile(folder / "setting.xml"), kFirstRunFile);
    // Only the owner may read or write the file, which can hold a remembered ID and password.
    EXPECT_EQ(Mode(folder / "setting.xml"), 0600u);
    if (!folderExists) {
      // The mode is checked only for a folder the first run created; one made by create_directory
      // gets its mode from the umask.
      EXPECT_EQ(Mode(folder), 0700u);
    }
    // A single entry shows that the replacement left no temporary file behind.
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"setting.xml"});
    EXPECT_EQ(state, AfterStart(tSettingsState{}));
  }
}

TEST(SettingsFile, InitCfgFindsTheFolderThroughTheEnvironment) {
  TempFolder appdata;
  // The old APPDATA value is kept so it can be put back; a null `old` means the variable was unset
  // and is removed again instead.
  const char* old = std::getenv("APPDATA");
  const std::string saved = old ? old : "";
  ::setenv("APPDATA", appdata.path().c_str(), 1);
  tSettingsState state;
  CSettingsFile file;
  file.InitCfg("setting.xml", state);
  // Restored right after the call and before any check, so the changed environment covers only
  // InitCfg.
  if (old) ::setenv("APPDATA", saved.c_str(), 1); else ::unsetenv("APPDATA");
  // InitCfg appends Scanvale to the APPDATA folder and then behaves as InitCfgIn does.
  EXPECT_EQ(file.SettingPath(), (appdata.path() / "Scanvale" / "setting.xml").string());
  EXPECT_EQ(ReadFile(appdata.path() / "Scanvale" / "setting.xml"), kFirstRunFile);
}

// The three inputs are tried in order, each with Scanvale and a trailing slash appended. An empty
// or null input is skipped, a relative second input is ignored, and the third gets .config. A
// trailing slash in the input is not doubled. With none of them set, the result is empty.
TEST(SettingsFile, FolderLocationTable) {
  const struct {
    const char* appdata;
    const char* xdg;
    const char* home;
    std::string folder;
  } cases[] = {
      {"/data/app", "/xdg", "/home/u", "/data/app/Scanvale/"},
      {"/data/app/", nullptr, nullptr, "/data/app/Scanvale/"},
      {"", "/xdg", "/home/u", "/xdg/Scanvale/"},
      {nullptr, "/xdg", "/home/u", "/xdg/Scanvale/"},
      {nullptr, "relative/xdg", "/home/u", "/home/u/.config/Scanvale/"},
      {nullptr, "", "/home/u/", "/home/u/.config/Scanvale/"},
      {nullptr, nullptr, nullptr, ""},
  };
  // The message names the first two inputs, so a failing row can be told apart from the others.
  for (const auto& c : cases)
    EXPECT_EQ(SettingsFolderFrom(c.appdata, c.xdg, c.home), c.folder)
        << (c.appdata ? c.appdata : "(unset)") << " / " << (c.xdg ? c.xdg : "(unset)");
}

TEST(SettingsFile, RoundTripKeepsWhatSurvivesARestart) {
  TempFolder appdata;
  const std::string folder = (appdata.path() / "Scanvale").string();
  // SetCfg writes to the path that InitCfgIn recorded, so the first run has to come first.
  CSettingsFile file = AfterFirstRun(folder);

  tSettingsState saved;
  saved.broadcast = false;
  saved.relayFirstEntrySelected = false;
  saved.relayText = "198.18.7.1";
  saved.protocolText = "UDP";
  saved.projectText = "DVR";
  saved.upnpSearch = true;
  // Sort column 3 is written as the word IP.
  saved.sortColumn = 3;
  saved.rememberMe = true;
  saved.rememberID = "operator";
  saved.rememberPW = "pa ss:w\xc3\xb6rd";  // blanks and UTF-8 survive through Base64
  saved.language = 2;
  ASSERT_EQ(file.SetCfg(saved), 0);
  // The text shows the mapping: broadcast off gives SearchMethod IpRelay, the relay text fills
  // both IpRelay lines, true flags become Available, and the password is stored as Base64.
  EXPECT_EQ(ReadFile(fs::path(folder) / "setting.xml"),
            "SearchMethod IpRelay\nIpRelay 198.18.7.1\nIpRelay 198.18.7.1\nProtocol UDP\n"
            "ProjectType DVR\nUPnPSearch Available\nCustomSort IP\nID operator\n"
            "PW cGEgc3M6d8O2cmQ=\nRememberMe Available\nMultiLan 2\n");

  tSettingsState loaded;
  const tInitCfgResult result = CSettingsFile().InitCfgIn(folder, "setting.xml", loaded);
  EXPECT_FALSE(result.firstRun);
  EXPECT_TRUE(result.effects.languageRead);
  // After the read, the start overrides relay, protocol and project as AfterStart does. UPnP
  // search comes back off even though Available was written.
  tSettingsState expected = AfterStart(saved);
  expected.upnpSearch = false;
  EXPECT_EQ(loaded, expected);
}

TEST(SettingsFile, EverySortColumnSurvives) {
  // Each of the eight sort columns needs its own word: two columns sharing a word would read back
  // as the same number and fail here.
  for (int column = 0; column < 8; ++column) {
    tSettingsState saved;
    saved.sortColumn = column;
    tSettingsState loaded;
    ReadSettingsText(FormatSettings(saved), loaded);
    EXPECT_EQ(loaded.sortColumn, column);
  }
}

TEST(SettingsFile, WriterKeepsKeysAndValuesPaired) {
  // A value that is not one word would leave a line with the key alone, and the reader would
  // then take the next key as its value: an empty ID used to swallow the "PW" entry.
  const struct {
    const char* what;
    std::function<void(tSettingsState&)> change;
    const char* line;
  } cases[] = {
      {"empty ID", [](tSettingsState& s) { s.rememberID = ""; }, "ID NULL\n"},
      {"ID with a blank", [](tSettingsState& s) { s.rememberID = "a b"; }, "ID NULL\n"},
      {"empty password", [](tSettingsState& s) { s.rememberPW = ""; }, "PW NULL\n"},
      {"empty relay address", [](tSettingsState& s) { s.relayText = ""; }, "IpRelay NULL\n"},
      {"project with a blank", [](tSettingsState& s) { s.projectText = "IP Cam"; },
       "ProjectType NULL\n"},
      {"remember off hides the ID", [](tSettingsState& s) { s.rememberMe = false; }, "ID NULL\n"},
  };
  // Each case starts from a remembered ID, password and language 1 and changes one field. It then
  // checks the written line and that the read-back kept the later entries paired.
  for (const auto& c : cases) {
    tSettingsState saved;
    saved.rememberMe = true;
    saved.rememberID = "operator";
    saved.rememberPW = "secret";
    saved.language = 1;
    c.change(saved);
    const std::string text = FormatSettings(saved);
    // A value that is empty, holds a blank, or is hidden by the remember option is written as
    // NULL, so every line keeps one key and one value word.
    EXPECT_NE(text.find(c.line), std::string::npos) << c.what << "\n" << text;

    tSettingsState loaded;
    ReadSettingsText(text, loaded);
    EXPECT_EQ(loaded.rememberMe, saved.rememberMe) << c.what;
    // The password reads back only while remember is on; with it off, the reader yields an empty
    // one.
    EXPECT_EQ(loaded.rememberPW, saved.rememberMe ? saved.rememberPW : "") << c.what;
    // MultiLan is the last line, so language 1 coming back shows that no earlier line swallowed
    // its neighbour.
    EXPECT_EQ(loaded.language, 1) << c.what;
  }
}

// Each case reads a short text into a state with a non-default sort column, ID, password, language
// and UPnP flag, so every entry the text does not touch must keep its value; `expect` applies the
// case's own changes to a copy of that state.
TEST(SettingsFile, ReaderCases) {
  const struct {
    const char* what;
    const char* text;
    std::function<void(tSettingsState&)> expect;  // applied to the state before reading
    bool languageRead;
  } cases[] = {
      {"PW NULL is an empty password, not the decoding of NULL", "PW NULL\n",
       [](tSettingsState& s) { s.rememberPW = ""; }, false},
      {"PW is Base64", "PW c2VjcmV0\n", [](tSettingsState& s) { s.rememberPW = "secret"; }, false},
      {"ID NULL is an empty ID", "ID NULL\n", [](tSettingsState& s) { s.rememberID = ""; }, false},
      {"CustomSort IP", "CustomSort IP\n", [](tSettingsState& s) { s.sortColumn = 3; }, false},
      {"an unknown sort word leaves the column", "CustomSort ip\n", [](tSettingsState&) {}, false},
      {"MultiLan -3 counts as English", "MultiLan -3\n", [](tSettingsState& s) { s.language = 0; },
       true},
      {"MultiLan 2 is French", "MultiLan 2\n", [](tSettingsState& s) { s.language = 2; }, true},
      {"a language the box does not have is English", "MultiLan 7\n",
       [](tSettingsState& s) { s.language = 0; }, true},
      {"a MultiLan word that is no number is read as the next key", "MultiLan ID bob\n",
       [](tSettingsState& s) { s.rememberID = "bob"; }, false},
      {"a relay address written empty", "IpRelay\nProtocol TCP\nRememberMe Available\n",
       [](tSettingsState& s) {
         // The relay text becomes the placeholder given to ReadSettingsText and the first entry is
         // deselected, while the RememberMe line after the empty entry is still read.
         s.relayText = "<Perso>";
         s.relayFirstEntrySelected = false;
         s.rememberMe = true;
       },
       false},
      {"any other search method is IP Relay", "SearchMethod Relay\n",
       [](tSettingsState& s) { s.broadcast = false; }, false},
      {"keys are case-sensitive", "searchmethod Relay\nrememberme Available\n",
       [](tSettingsState&) {}, false},
      {"unknown words are skipped one at a time", "Junk Words SearchMethod IpRelay\n",
       [](tSettingsState& s) { s.broadcast = false; }, false},
      {"the last of a repeated key wins", "RememberMe Available\nID a\nRememberMe Disable\nID b\n",
       [](tSettingsState& s) {
         // Entries are applied in order, so the later RememberMe and ID replace the earlier ones.
         s.rememberMe = false;
         s.rememberID = "b";
       },
       false},
      {"stored values of unused entries are not taken",
       "Protocol UDP\nProjectType DVR\nUPnPSearch Available\n", [](tSettingsState&) {}, false},
      {"CR LF line breaks and tabs", "SearchMethod\tIpRelay\r\nCustomSort\tMAC\r\n",
       [](tSettingsState& s) {
         // A tab separates words as a blank does, CR is not part of a word, and MAC maps to column
         // 6.
         s.broadcast = false;
         s.sortColumn = 6;
       },
       false},
      {"a key without a value at the end", "CustomSort PORT\nID", [](tSettingsState& s) {
         // PORT maps to column 4; the trailing ID with no value after it changes nothing.
         s.sortColumn = 4;
       }, false},
      {"empty file", "", [](tSettingsState&) {}, false},
  };
  for (const auto& c : cases) {
    tSettingsState before;
    before.sortColumn = 5;
    before.rememberID = "kept";
    before.rememberPW = "kept";
    before.language = 1;
    before.upnpSearch = true;
    tSettingsState expected = before;
    // Any text holding a UPnPSearch entry turns UPnP search off, whatever its value; without one
    // the flag stays on as it was before.
    expected.upnpSearch = std::string(c.text).find("UPnPSearch") == std::string::npos;
    c.expect(expected);
    tSettingsState state = before;
    // Gives <Perso> as the relay placeholder, which the case with an empty relay address expects
    // as its relay text.
    const tSettingsReadEffects effects = ReadSettingsText(c.text, state, "<Perso>");
    EXPECT_EQ(state, expected) << c.what;
    EXPECT_EQ(effects.languageRead, c.languageRead) << c.what;
  }
}

TEST(SettingsFile, MultiLanLogsTheNumberBeforeItIsTakenAsEnglish) {
  // Clears earlier lines so that only lines logged by this read are searched.
  DiagLog::ClearRecent();
  tSettingsState state;
  // -3 is logged exactly as written, before the reader maps it to English (0).
  ReadSettingsText("MultiLan -3\n", state);
  const std::vector<std::string> lines = DiagLog::Recent();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MultiLan[-3]\n"), lines.end());
}

TEST(SettingsFile, StartValuesOverrideTheFile) {
  TempFolder appdata;
  const fs::path folder = appdata.path() / "Scanvale";
  fs::create_directory(folder);
  WriteFile(folder / "setting.xml",
            "SearchMethod IpRelay\nIpRelay 10.1.1.1\nProtocol UDP\nProjectType DVR\n"
            "UPnPSearch Available\nCustomSort NAME\nMultiLan 1\n");
  tSettingsState state;
  state.upnpSearch = true;
  const tInitCfgResult result =
      CSettingsFile().InitCfgIn(folder.string(), "setting.xml", state, "<Perso>");
  EXPECT_FALSE(result.firstRun);
  EXPECT_TRUE(result.effects.searchMethodRead);
  // SearchMethod IpRelay from the file is kept, but relay selection, protocol and project come
  // from the start; NAME maps to sort column 2.
  EXPECT_FALSE(state.broadcast);
  EXPECT_TRUE(state.relayFirstEntrySelected);
  EXPECT_EQ(state.relayText, "<Perso>");
  EXPECT_EQ(state.protocolText, "TCP");
  EXPECT_EQ(state.projectText, "ALL");
  // Off even though the file says Available and the state started with it on.
  EXPECT_FALSE(state.upnpSearch);
  EXPECT_EQ(state.sortColumn, 2);
  EXPECT_EQ(state.language, 1);
}

TEST(SettingsFile, ReplacingTightensTheModeOfAnOldFile) {
  TempFolder appdata;
  const fs::path path = appdata.path() / "setting.xml";
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0644);
  // Clearing the umask means the resulting 0600 cannot come from the process mask; the old mask is
  // restored right after the call.
  const mode_t oldMask = ::umask(0);
  EXPECT_EQ(ReplaceFileAtomically(path.string(), "new"), 0);
  ::umask(oldMask);
  EXPECT_EQ(ReadFile(path), "new");
  // The world-readable old file is replaced by one that only the owner can read.
  EXPECT_EQ(Mode(path), 0600u);
}

// Lowers the file-size limit so that every write beyond `bytes` fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with EFBIG instead.
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // Only the soft limit is lowered, so the destructor can raise it back to the saved value.
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // The limit is restored before the handler, so no write between the two calls can trigger the
  // default action.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

TEST(SettingsFile, AFailedWriteLeavesTheOldFileWhole) {
  TempFolder appdata;
  const std::string folder = (appdata.path() / "Scanvale").string();
  CSettingsFile file = AfterFirstRun(folder);
  const std::string before = ReadFile(file.SettingPath());

  tSettingsState changed;
  changed.rememberMe = true;
  changed.rememberID = "operator";
  changed.rememberPW = "secret";
  {
    // 16 bytes is less than the settings text, so the new file cannot be written whole and SetCfg
    // returns -1.
    FileSizeLimit diskFull(16);
    EXPECT_EQ(file.SetCfg(changed), -1);
  }
  // The old contents and a single folder entry show that the failed write neither touched
  // setting.xml nor left a partial file.
  EXPECT_EQ(ReadFile(file.SettingPath()), before);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"setting.xml"});

  if (::geteuid() != 0) {  // the owner of everything writes into read-only folders too
    ::chmod(folder.c_str(), 0500);
    // With the folder read-only, no new file can be created beside the old one, so the replacement
    // fails before reaching it.
    EXPECT_EQ(file.SetCfg(changed), -1);
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(ReadFile(file.SettingPath()), before);
  }

  // With the limit and the folder mode back, the same object writes again, so the failures left it
  // usable.
  EXPECT_EQ(file.SetCfg(changed), 0);
  EXPECT_NE(ReadFile(file.SettingPath()).find("ID operator\n"), std::string::npos);
}

// Runs `work` on a thread that cannot override file permissions, as any user but root runs
// it: capabilities belong to a thread, so the rest of the test process keeps them.
void WithoutPermissionOverride(const std::function<void()>& work) {
  std::thread([&work] {
    // Only root holds these capabilities, so only root needs them dropped.
    if (::geteuid() == 0) {
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      // Version 3 takes two data structs; capabilities numbered below 32, both DAC ones among
      // them, live in the first.
      __user_cap_data_struct data[2] = {};
      ::syscall(SYS_capget, &header, data);
      // Without DAC override and DAC read-search in the effective set, the file's permission bits
      // apply to this thread.
      data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
      ::syscall(SYS_capset, &header, data);
    }
    // `work` runs on the same thread, so it sees the dropped capabilities; the join waits for it
    // and for any checks it makes.
    work();
  }).join();
}

// True when any recent diagnostic log line contains `part`; callers clear the log first, so only
// lines of the current case count.
bool Logged(const std::string& part) {
  const std::vector<std::string> lines = DiagLog::Recent();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(SettingsFile, AFileThatCannotBeReadIsNeverReplaced) {
  const char kRemembered[] = "ID operator\nPW c2VjcmV0\nRememberMe Available\nMultiLan 2\n";
  // Three ways a settings path can exist and yet not be read as a file: a file with no
  // permissions, a FIFO (whose plain open waits for a writer), and a folder.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"no permission", [&](const fs::path& p) {
         WriteFile(p, kRemembered);
         ::chmod(p.c_str(), 0);
       }},
      {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder appdata;
    const fs::path folder = appdata.path() / "Scanvale";
    const fs::path path = folder / "setting.xml";
    fs::create_directory(folder);
    c.make(path);
    // symlink_status records the kind of entry the case made, so the test can later check that the
    // same kind is still there.
    const fs::file_type type = fs::symlink_status(path).type();
    DiagLog::ClearRecent();

    WithoutPermissionOverride([&] {
      CSettingsFile file;
      tSettingsState state;
      // The start runs on another thread, so a read blocked on the FIFO is caught by the timeout
      // instead of hanging the test.
      auto start = std::async(std::launch::async, [&] {
        return file.InitCfgIn(folder.string(), "setting.xml", state);
      });
      if (start.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A writer lets a start that waits on the FIFO go on, so the test can end.
        ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        ADD_FAILURE() << "the start waits on the file";
      }
      const tInitCfgResult result = start.get();
      EXPECT_FALSE(result.firstRun);
      // An unreadable file does not count as a first run, yet the state still ends as a fresh
      // start leaves it.
      EXPECT_EQ(state, AfterStart(tSettingsState{}));

      tSettingsState closing;
      closing.language = 1;
      // The close must not overwrite a file the start could not read, or its remembered contents
      // would be lost.
      EXPECT_EQ(file.SetCfg(closing), -1);
    });

    EXPECT_EQ(fs::symlink_status(path).type(), type);
    // Only the regular file can be compared byte for byte; the FIFO and the folder are checked by
    // kind alone.
    if (type == fs::file_type::regular) {
      EXPECT_EQ(ReadFile(path), kRemembered);
    }
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"setting.xml"});
    EXPECT_TRUE(Logged("cannot read")) << "start";
    EXPECT_TRUE(Logged("not replaced")) << "close";
  }
}

TEST(SettingsFile, TheWordNullSurvivesAsAnIDAndAsAPasswordsBase64) {
  TempFolder appdata;
  const std::string folder = (appdata.path() / "Scanvale").string();
  CSettingsFile file = AfterFirstRun(folder);

  tSettingsState saved;
  saved.rememberMe = true;
  // An ID that is literally NULL must come back as NULL, not as the empty ID that a bare ID NULL
  // line means.
  saved.rememberID = "NULL";
  saved.rememberPW = "5B\xcb";  // Base64 "NULL"
  saved.language = 1;
  ASSERT_EQ(file.SetCfg(saved), 0);
  // The eleven entries stay as a reader of the plain format knows them; what it does not
  // know comes last, each an unknown key with a value that is no key either.
  const std::string text = ReadFile(file.SettingPath());
  // The ID and PW lines still say NULL as for empty values; the LiteralID and LiteralPW lines
  // after MultiLan are what bring the texts NULL and the password back.
  EXPECT_EQ(text,
            "SearchMethod Broadcast\nIpRelay NULL\nIpRelay NULL\nProtocol TCP\nProjectType ALL\n"
            "UPnPSearch Disable\nCustomSort MODEL\nID NULL\nPW NULL\nRememberMe Available\n"
            "MultiLan 1\nLiteralID NULL\nLiteralPW NULL\n");

  tSettingsState loaded;
  CSettingsFile().InitCfgIn(folder, "setting.xml", loaded);
  EXPECT_EQ(loaded.rememberID, "NULL");
  EXPECT_EQ(loaded.rememberPW, "5B\xcb");
  EXPECT_TRUE(loaded.rememberMe);
  EXPECT_EQ(loaded.language, 1);

  // With the remember option off, nothing is remembered, whatever the texts.
  saved.rememberMe = false;
  tSettingsState off;
  ReadSettingsText(FormatSettings(saved), off);
  EXPECT_EQ(off.rememberID, "");
  EXPECT_EQ(off.rememberPW, "");
}

TEST(SignInRules, PrefillAndAnswer) {
  tSettingsState state;
  state.rememberID = "operator";
  state.rememberPW = "secret";
  // Without the remember option, the prefill ignores the remembered texts, offers the fixed texts
  // shown, and leaves the box unticked.
  EXPECT_EQ(SignInPrefill(state), (tSignInFields{"admin", "8629", false}));
  state.rememberMe = true;
  EXPECT_EQ(SignInPrefill(state), (tSignInFields{"operator", "secret", true}));

  // A cancelled window still hands over its remember box, but never its texts.
  tSettingsState off;
  // The first field says whether the window was accepted; when it was cancelled, only the remember
  // box is taken.
  TakeSignInAnswer({false, {"x", "y", true}}, off);
  EXPECT_TRUE(off.rememberMe);
  EXPECT_EQ(off.rememberID, "");
  // An accepted answer is taken as given, including an empty password and an unticked box.
  TakeSignInAnswer({true, {"root", "", false}}, off);
  EXPECT_FALSE(off.rememberMe);
  EXPECT_EQ(off.rememberID, "root");
  EXPECT_EQ(off.rememberPW, "");
}

}  // namespace
}  // namespace scanvale
