/*
 * Tests message text handling. It covers escape expansion, loading numbered slots from a table
 * over the built-in texts, InitLanguage's startup path, mapping locale names and environment
 * variables to Windows language IDs, and filling placeholders in order. Tables are parsed from
 * CRLF text, either supplied inline or taken from the embedded ones. MessageTexts starts with
 * built-in texts, and each Load overwrites only the slots a table names.
 */
#include <gtest/gtest.h>

#include <map>

#include "language/embedded_tables.h"
#include "language/language.h"
#include "language/messages.h"
#include "protocol/diag_log.h"

namespace scanvale {
namespace {

// Each backslash consumes itself and the next three characters. The first escape in a value
// becomes two line feeds and each later one a line feed and a tab: "a\xyzb\xyzc" gives "a", LF LF,
// "b", LF TAB, "c". A backslash with fewer than three characters after it ends the value.
TEST(ApplyMessageEscapes, PairFirstThenLineFeedTab) {
  const struct {
    const char* value;
    const char* text;
  } cases[] = {
      {"no escapes", "no escapes"},
      {"one\\n00two", "one\n\ntwo"},
      {"a\\xyzb\\xyzc", "a\n\nb\n\tc"},
      {"a\\123b\\456c\\789d", "a\n\nb\n\tc\n\td"},
      {"tail\\n", "tail\n\n"},  // fewer than three characters left
      {"\\", "\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyMessageEscapes(c.value), c.text) << c.value;
}

TEST(MessageTexts, LoadOverwritesOnlyTheSlotsATableNames) {
  LanguageTables tables;
  // The keys cover a number, a non-number, both out-of-range ends, an escaped value, and the other
  // two sections.
  LoadLanguageTables(tables, {"[Info]\r\nLanguage=Test\r\n"
                              "[Message]\r\n1=one\r\nslot=not a number\r\n256=beyond\r\n"
                              "-1=negative\r\n2=a\\xyzb\r\n"
                              "[ItemString]\r\n64=all cards\r\n"
                              "[ErrorMessage]\r\n255=last\r\n"});
  MessageTexts texts;
  texts.Load(tables, "Test");
  EXPECT_EQ(texts.Text(Msg::IdRequired), "one");
  // The non-numeric key lands in slot 0, which is UsernameOrPasswordError. Slots 256 and -1 are
  // out of range and read as empty, while ErrorMessage 255 is still stored.
  EXPECT_EQ(texts.Text(Msg::UsernameOrPasswordError), "not a number")
      << "a key that is not a number writes slot 0";
  EXPECT_EQ(texts.Text(MessageSection::Message, 2), "a\n\nb");
  EXPECT_EQ(texts.Text(Msg::AllNetCard), "all cards");
  EXPECT_EQ(texts.Text(MessageSection::ErrorMessage, 255), "last");
  EXPECT_EQ(texts.Text(Msg::Warning), "Warning") << "unnamed slots keep their text";
  EXPECT_EQ(texts.Text(MessageSection::Message, 256), "");
  EXPECT_EQ(texts.Text(MessageSection::Message, -1), "");

  const MessageTexts before = texts;
  // Loading a language that has no table leaves every slot as it was.
  texts.Load(tables, "Klingon");
  EXPECT_EQ(texts.Text(Msg::IdRequired), before.Text(Msg::IdRequired));
}

// The built-in texts are the English table's, except for three slots.
TEST(MessageTexts, BuiltInDefaultsDifferFromTheEnglishTableInThreeSlots) {
  LanguageTables tables;
  LoadLanguageTables(tables, {EmbeddedLanguageTable("English")});
  const MessageTexts builtIn;
  MessageTexts english;
  english.Load(tables, "English");

  std::vector<Msg> differing;
  for (const Msg slot : AllMessageSlots()) {
    if (builtIn.Text(slot) != english.Text(slot)) differing.push_back(slot);
  }
  // Only two slots are listed as differing, because the English table does not name the third. Its
  // load therefore keeps the built-in text, which then equals itself.
  EXPECT_EQ(differing, (std::vector<Msg>{Msg::SearchingUpnpPleaseWait, Msg::CamerasSelected}));
  EXPECT_EQ(builtIn.Text(Msg::SearchingUpnpPleaseWait), "Searching UPnP Devices! Please wait.");
  EXPECT_EQ(english.Text(Msg::SearchingUpnpPleaseWait), "Searching Upnp Devices! Please wait.");
  EXPECT_EQ(builtIn.Text(Msg::CamerasSelected), "Cameras selected.");
  EXPECT_EQ(english.Text(Msg::CamerasSelected), "MegaPixelCameras selected.");
  // The third: no table names [Message] 39, so the built-in text stays in every language.
  EXPECT_EQ(tables.Value("English", "Message", "39"), std::nullopt);
  for (const char* language : {"Chinese", "French"}) {
    LanguageTables all;
    LoadLanguageTables(all);
    MessageTexts texts;
    texts.Load(all, language);
    EXPECT_EQ(texts.Text(Msg::ReceiveBufferFull), "Receive buffer is full.") << language;
  }
}

TEST(InitLanguage, LogsTheIdsAppliesEnglishAndLoadsItsMessages) {
  DiagLog::ClearRecent();
  Language language;
  language.SetCurrent(2);
  std::vector<std::string> applied;
  std::string searchingWhenApplied;
  // SetCurrent(2) is overridden: InitLanguage applies English once and sets index 0. The three IDs
  // are logged in hex without a prefix, in the order system, user and UI.
  InitLanguage(
      language,
      [&](const std::string& name) {
        applied.push_back(name);
        searchingWhenApplied = language.Text(Msg::SearchingUpnpPleaseWait);
      },
      LanguageIds{0x0409, 0x040c, 0x0804});
  EXPECT_EQ(DiagLog::Recent(), (std::vector<std::string>{"LanguageID[409]\n",
                                                         "User LanguageID[40c]\n",
                                                         "AAA UI LanguageID[804]\n"}));
  EXPECT_EQ(applied, std::vector<std::string>{"English"});
  EXPECT_EQ(language.CurrentName(), "English");
  EXPECT_EQ(language.CurrentIndex(), 0);
  // The apply callback still sees the built-in "UPnP" spelling. The English table's messages are
  // loaded only after the apply step, which is why the text afterwards uses "Upnp".
  EXPECT_EQ(searchingWhenApplied, "Searching UPnP Devices! Please wait.");
  EXPECT_EQ(language.Text(Msg::SearchingUpnpPleaseWait), "Searching Upnp Devices! Please wait.");
  // The loaded language names are listed in alphabetical order.
  EXPECT_EQ(language.Tables().Languages(),
            (std::vector<std::string>{"Chinese", "English", "French"}));
}

TEST(LanguageIds, LocaleNamesMapToWindowsIdentifiers) {
  const struct {
    const char* locale;
    std::uint16_t id;
  } cases[] = {
      {"en_US.UTF-8", 0x0409}, {"en_GB.UTF-8", 0x0809}, {"en", 0x0409},
      {"C", 0x0409},           {"POSIX", 0x0409},       {"C.UTF-8", 0x0409},
      {"zh_CN.UTF-8", 0x0804}, {"zh_TW.UTF-8", 0x0404}, {"zh", 0x0804},
      {"fr_FR.UTF-8", 0x040c}, {"fr_CA", 0x0c0c},       {"fr_BE@euro", 0x080c},
      {"de_DE.UTF-8", 0x0407}, {"ja_JP.eucJP", 0x0411}, {"xx_YY", 0x0000},
      {"", 0x0000},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageIdFromLocaleName(c.locale), c.id) << c.locale;
}

TEST(LanguageIds, EnvironmentPrecedence) {
  std::map<std::string, std::string> env = {
      {"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANGUAGE", "zh_CN:en"}};
  auto reader = [&](const char* name) -> const char* {
    const auto found = env.find(name);
    return found == env.end() ? nullptr : found->second.c_str();
  };
  // The system ID comes from LANG, the user ID from LC_MESSAGES, and the UI ID from the first
  // entry of LANGUAGE.
  LanguageIds ids = LanguageIdsFromLocale(reader);
  EXPECT_EQ(ids.system, 0x0409);
  EXPECT_EQ(ids.user, 0x040c);
  EXPECT_EQ(ids.ui, 0x0804);

  env["LC_ALL"] = "de_DE.UTF-8";
  env.erase("LANGUAGE");
  // LC_ALL overrides LC_MESSAGES for the user ID. Without LANGUAGE, the UI ID is the same German
  // ID.
  ids = LanguageIdsFromLocale(reader);
  EXPECT_EQ(ids.user, 0x0407);
  EXPECT_EQ(ids.ui, 0x0407);

  env.clear();
  // With no variables set at all, the IDs are 0.
  ids = LanguageIdsFromLocale(reader);
  EXPECT_EQ(ids.system, 0);
  EXPECT_EQ(ids.ui, 0);
}

// %d and %s take the values in order, and %% becomes a single %. Any other mark, such as %x or %n,
// stays as text and uses up no value. Once the values run out, the remaining marks stay literal.
// The text is never passed to printf as a format.
TEST(FillMessage, PlaceholdersInOrderNeverThroughPrintf) {
  const struct {
    const char* text;
    std::vector<std::string> values;
    const char* filled;
  } cases[] = {
      {"Sending %d of %d, about %s left", {"4", "20", "52 s"}, "Sending 4 of 20, about 52 s left"},
      {"正在发送第 %d 台，共 %d 台，约剩 %s", {"1", "2", "3 秒"}, "正在发送第 1 台，共 2 台，约剩 3 秒"},
      {"%d%% done", {"50"}, "50% done"},
      {"%d of %d %s %n", {"1"}, "1 of %d %s %n"},  // too few values: the rest stays text
      {"%x %d", {"7", "8"}, "%x 7"},
      {"trailing %", {"1"}, "trailing %"},
  };
  for (const auto& c : cases) EXPECT_EQ(FillMessage(c.text, c.values), c.filled) << c.text;
}

}  // namespace
}  // namespace scanvale
