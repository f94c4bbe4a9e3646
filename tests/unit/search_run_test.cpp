// The search run's rules that need no sockets: the delay table, the finish steps, the reply
// store and its decoding, and the run's thread hand-over (over the relay page hook, which opens
// no socket when a test supplies it).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "discovery/search_paths.h"
#include "discovery/search_run.h"
#include "protocol/control_package.h"
#include "protocol/diag_log.h"
#include "support/dispatcher.h"

namespace scanvale {
namespace {

using std::chrono::milliseconds;

// DelayFor returns four waits. allWait and allQuietWaits serve the all-adapter search; oneFirst
// and oneLater serve a single adapter. Trailing spaces are ignored, so "Short  " is short. A
// caption matching no text gets the middle values, and "Short Long" still picks the short ones.
TEST(DelayTable, CaptionsPickTheWaits) {
  // These captions replace the English ones, so "Court" picks the short waits and "Short" falls
  // back to middle.
  SearchTexts french;
  french.shortText = "Court";
  french.longText = "Long";
  french.middleText = "Moyen";
  const struct {
    const char* caption;
    const SearchTexts* texts;
    DelayTimes expected;
  } cases[] = {
      {"Short", nullptr, {milliseconds(500), 1, milliseconds(1000), milliseconds(500)}},
      {"Short  ", nullptr, {milliseconds(500), 1, milliseconds(1000), milliseconds(500)}},
      {"Long", nullptr, {milliseconds(2000), 2, milliseconds(5000), milliseconds(4000)}},
      {"Middle", nullptr, {milliseconds(1000), 2, milliseconds(3000), milliseconds(1000)}},
      {"anything", nullptr, {milliseconds(1000), 2, milliseconds(3000), milliseconds(1000)}},
      {"Short Long", nullptr, {milliseconds(500), 1, milliseconds(1000), milliseconds(500)}},
      {"Court  ", &french, {milliseconds(500), 1, milliseconds(1000), milliseconds(500)}},
      {"Short", &french, {milliseconds(1000), 2, milliseconds(3000), milliseconds(1000)}},
  };
  // A default SearchTexts holds the English captions.
  const SearchTexts english;
  for (const auto& c : cases) {
    const DelayTimes d = DelayFor(c.caption, c.texts ? *c.texts : english);
    EXPECT_EQ(d.allWait, c.expected.allWait) << c.caption;
    EXPECT_EQ(d.allQuietWaits, c.expected.allQuietWaits) << c.caption;
    EXPECT_EQ(d.oneFirst, c.expected.oneFirst) << c.caption;
    EXPECT_EQ(d.oneLater, c.expected.oneLater) << c.caption;
  }
}

// The delay button turns Middle into Long, Long into Short, and Short back into Middle. The
// trailing spaces of "Middle  " do not stop the match. A caption outside the cycle comes back
// unchanged.
TEST(DelayTable, ButtonCyclesMiddleLongShort) {
  const SearchTexts t;
  EXPECT_EQ(NextDelayCaption("Middle  ", t), "Long");
  EXPECT_EQ(NextDelayCaption("Long", t), "Short");
  EXPECT_EQ(NextDelayCaption("Short", t), "Middle");
  EXPECT_EQ(NextDelayCaption("other", t), "other");
  SearchTexts empty = t;
  empty.shortText.clear();  // an empty language text never matches every caption
  // With the short text empty, "Middle" still gives the middle allWait of 1000 ms, not the short
  // 500 ms.
  EXPECT_EQ(DelayFor("Middle", empty).allWait, milliseconds(1000));
}

// Builds a found device with port 80 and a /24 netmask. proj defaults to "IP-Cam", which matters
// wherever a filter selects devices.
tComUnitInfo Device(const char* model, const char* ip, const char* mac, const char* proj = "IP-Cam") {
  return MakeRecord({{Field::model, model}, {Field::proj, proj}, {Field::name, "n"},
                     {Field::ip, ip}, {Field::trigger_port, "80"},
                     {Field::netmask, "255.255.255.0"}, {Field::mac, mac}});
}

// Fills a table under the given filter, then puts the buttons into their searching state and
// leaves a stale selection, so the finish step has to set each of them again.
SearchWindowState StateWithDevices(const std::vector<tComUnitInfo>& devices, const char* filter) {
  SearchWindowState state;
  state.table.projFilter = filter;
  state.table.ClearForSearch();
  for (const auto& d : devices) state.table.AddFoundDevice(d);
  state.button1 = {false, "Searching..."};
  state.button2.enabled = false;
  state.button3.enabled = false;
  state.m_SelectedRows = {{3, 4}, {2, 2}};
  return state;
}

// In every case shown, the finish resets the selection to cell (1,1). Without UPnP, it re-enables
// buttons 1 and 3 with the idle caption and enables button 2 only when a device is listed. When
// UPnP search is on and the filter is ALL or upnp in any letter case, it calls upnpFinish once and
// leaves all three buttons disabled.
TEST(SearchFinish, ButtonsLabelAndSelectionByOutcome) {
  const std::vector<tComUnitInfo> two = {Device("B", "198.18.1.2", "00:00:00:00:00:02"),
                                         Device("A", "198.18.1.3", "00:00:00:00:00:03")};
  const struct {
    const char* what;
    std::vector<tComUnitInfo> devices;
    const char* filter;
    bool upnp;
    bool b1, b2, b3;
    const char* caption;
    const char* label;
    bool found;
    bool upnpFinishCalled;
  } cases[] = {
      {"nothing found", {}, "ALL", false, true, false, true, "Scanvale", "0 device(s) found!", false, false},
      {"two found", two, "ALL", false, true, true, true, "Scanvale", "2 device(s) found!", true, false},
      {"UPnP leaves the buttons to its result thread", two, "ALL", true, false, false, false,
       "Searching...", "2 device(s) found!", true, true},
      {"UPnP filter test ignores case", {}, "upnp", true, false, false, false, "Searching...",
       "0 device(s) found!", false, true},
      {"another filter ignores the UPnP box; no rows, no firmware query", two, "DVR", true,
       true, false, true, "Scanvale", "0 device(s) found!", false, false},
      {"another filter with devices", {Device("D", "198.18.1.4", "00:00:00:00:00:04", "DVR")},
       "DVR", true, true, true, true, "Scanvale", "1 device(s) found!", true, false},
  };
  for (const auto& c : cases) {
    SearchWindowState state = StateWithDevices(c.devices, c.filter);
    SearchSettings settings;
    settings.upnpSearch = c.upnp;
    int upnpFinish = 0;
    SearchHooks hooks;
    hooks.upnpFinish = [&] { ++upnpFinish; };
    ApplySearchFinish(state, settings, SearchTexts{}, hooks);
    EXPECT_EQ(state.button1.enabled, c.b1) << c.what;
    EXPECT_EQ(state.button2.enabled, c.b2) << c.what;
    EXPECT_EQ(state.button3.enabled, c.b3) << c.what;
    EXPECT_EQ(state.button1.caption, c.caption) << c.what;
    EXPECT_EQ(state.label1, c.label) << c.what;
    EXPECT_EQ(state.m_DevicesFound, c.found) << c.what;
    EXPECT_EQ(upnpFinish, c.upnpFinishCalled ? 1 : 0) << c.what;
    // The stale selection {{3,4},{2,2}} is replaced by the single cell (1,1).
    EXPECT_EQ(state.m_SelectedRows, (std::vector<tRowSelected>{{1, 1}})) << c.what;
    EXPECT_EQ(state.currentCell, (tRowSelected{1, 1})) << c.what;
    EXPECT_EQ(state.m_CurrentRow, 1) << c.what;
    // Row 0 is the header, so even with no device the grid keeps an empty row below it.
    EXPECT_GE(state.table.grid.RowCount(), 2) << c.what << ": an empty line stays under the header";
  }
}

TEST(SearchFinish, SortsAscendingByTheSortColumn) {
  SearchWindowState state = StateWithDevices(
      {Device("C", "198.18.1.10", "00:00:00:00:00:01"), Device("A", "198.18.1.9", "00:00:00:00:00:02"),
       Device("B", "198.18.1.11", "00:00:00:00:00:03")},
      "ALL");
  // The reverse flag set here is cleared by the finish, which sorts ascending.
  state.sort = {kColIp, true};
  ApplySearchFinish(state, SearchSettings{}, SearchTexts{}, SearchHooks{});
  EXPECT_FALSE(state.sort.m_SortReverse);
  EXPECT_EQ(state.table.grid.Cell(kColIp, 1), "198.18.1.9");
  EXPECT_EQ(state.table.grid.Cell(kColIp, 3), "198.18.1.11");
  // Row 1 maps back to model A, the record whose address is lowest.
  EXPECT_EQ(state.table.FindByRow(1)->model[0], 'A');
}

std::string WireOf(const std::string& text) { return EncodeWire(text); }

// A plain device reply: the token and code 01, then model, project, name, ip, port, netmask,
// gateway, dns, MAC, dev, note, idpw and vendor.
const char* kReply =
    "Kestrilon,01,M1,IP-Cam,cam,198.18.1.5,80,255.255.255.0,198.18.1.254,198.18.1.254,"
    "02:00:00:00:00:05,d,note,1,Vend";

// A store slot keeps at most 512 wire characters, which decode to 384 bytes. Replacing "note" with
// 330 'x' pushes idpw and vendor past that cut.
TEST(ReplyDecoding, TheStoreCutsLongRepliesTheDatagramPathDoesNot) {
  const std::string whole = WireOf(kReply);
  ASSERT_LT(whole.size(), 511u);
  // Padding the note pushes idpw and vendor past 383 decoded bytes.
  std::string longText = kReply;
  longText.replace(longText.find("note"), 4, std::string(330, 'x'));
  const std::string longWire = WireOf(longText);
  ASSERT_GT(longWire.size(), 511u);

  ReplyStore store;
  store.Add(whole);
  store.Add(longWire);
  EXPECT_EQ(store.Slot(1).size(), 512u);  // 512 bytes kept

  DeviceTable table;
  // DecodeStoredReply returns the count of devices it added.
  EXPECT_EQ(DecodeStoredReply(store.Slot(0), table), 1);
  // The cut reply has the same ip and MAC as the first, so in the same table it adds nothing.
  EXPECT_EQ(DecodeStoredReply(store.Slot(1), table), 0) << "same ip and mac: a duplicate";
  DeviceTable cutTable;
  // In a fresh table, the cut reply is kept with the fields it still has.
  EXPECT_EQ(DecodeStoredReply(store.Slot(1), cutTable), 1);
  const tComUnitInfo& cut = cutTable.m_DeviceList.front();
  EXPECT_EQ(FieldText(cut.mac), "02:00:00:00:00:05");
  EXPECT_EQ(FieldText(cut.idpw), "") << "fields after the cut are lost";
  EXPECT_EQ(FieldText(cut.vendor), "Kestrilon") << "the token, not the lost thirteenth value";

  DeviceTable wholeTable;
  // The datagram path decodes the whole wire text, so the late fields survive.
  EXPECT_EQ(DecodeDatagramFirstPackage(longWire, wholeTable), 1);
  EXPECT_EQ(FieldText(wholeTable.m_DeviceList.front().vendor), "Vend");
  EXPECT_EQ(FieldText(wholeTable.m_DeviceList.front().idpw), "1");
}

TEST(ReplyDecoding, DatagramReadsItsFirstPackageRelayAnswerReadsAll) {
  std::string second = kReply;
  // A new ip keeps the second package from being a duplicate of the first.
  second.replace(second.find("198.18.1.5"), 10, "198.18.1.6");
  // Packages are separated by their NULs. DecodeDatagramFirstPackage stops after the first, while
  // DecodeRelayAnswer reads on to the second.
  std::string plain = std::string(kReply) + '\0' + second;
  const std::string wire = WireOf(plain);  // two packages, each with its NUL
  DeviceTable datagramTable, relayTable;
  EXPECT_EQ(DecodeDatagramFirstPackage(wire, datagramTable), 1);
  EXPECT_EQ(DecodeRelayAnswer(wire, relayTable), 2);
}

// One table collects results across every input and decoder, so any device added in error would
// show in the final check.
TEST(ReplyDecoding, GarbageEmptyAndHugeInputFindNothing) {
  DeviceTable table;
  const std::string huge(65535, 'A');
  // The inputs are: empty text, non-Base64 text, 65535 'A' characters, 600 bytes outside the
  // alphabet, and padding alone.
  for (const std::string& input : {std::string(), std::string("not base64 at all!!"), huge,
                                   std::string(600, '\xff'), std::string("====")}) {
    ReplyStore store;
    store.Add(input);
    EXPECT_EQ(DecodeStoredReply(store.Slot(0), table), 0);
    EXPECT_EQ(DecodeDatagramFirstPackage(input, table), 0);
    EXPECT_EQ(DecodeRelayAnswer(input, table), 0);
  }
  EXPECT_TRUE(table.m_DeviceList.empty());
}

// Add succeeds until kReplyStoreSlots entries are held, then returns false without storing. A Slot
// index past the last one yields an empty string.
TEST(ReplyStore, HoldsFourThousandSlots) {
  ReplyStore store;
  for (int i = 0; i < kReplyStoreSlots; ++i) ASSERT_TRUE(store.Add("x"));
  EXPECT_TRUE(store.Full());
  EXPECT_FALSE(store.Add("y"));
  EXPECT_EQ(store.Count(), kReplyStoreSlots);
  EXPECT_EQ(store.Slot(kReplyStoreSlots), "");
}

// The relay page hook stands in for the network here, so the run's thread hand-over is seen
// without a socket.
struct HookRun {
  // dispatcher is declared before run, so it is built first and destroyed last; it outlives the
  // run that posts to it.
  QueueDispatcher dispatcher;
  SearchRun run{dispatcher};
  SearchWindowState state;
  SearchSettings settings;
  // An HttpCmd relay sends the run through the relay page hook, so no socket is opened. Row 0
  // holds the column header.
  HookRun() {
    settings.ipRelay = true;
    settings.relayProtocol = "HttpCmd";
    settings.relayAddress = "198.18.1.200";
    state.table.grid.SetRow(0, {"Model", "Project", "Name", "IP", "Port", "Netmask", "MAC", "Firmware"});
  }
  // Runs posted tasks on the calling thread in 20 ms slices until the run stops or the bound
  // passes, then reports whether the run stopped.
  bool DrainUntilDone(milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (run.Running() && std::chrono::steady_clock::now() < end) dispatcher.RunPending(milliseconds(20));
    return !run.Running();
  }
};

// The hook runs on a worker thread. The UPnP hooks and onFinished run on the caller's thread, and
// the state changes only when the dispatcher runs the posted tasks.
TEST(SearchRunThread, ResultArrivesThroughTheDispatcher) {
  HookRun h;
  const auto caller = std::this_thread::get_id();
  std::thread::id hookThread, startThread, finishThread, finishedThread;
  std::string requested;
  h.run.hooks.httpRelay = [&](DeviceTable& table, const HttpRelayRequest& request,
                              const std::atomic<bool>&) {
    hookThread = std::this_thread::get_id();
    requested = request.relay + request.requestPath;
    // Zed is added first but ends on row 2, after Abe, once the finish has sorted.
    table.AppendUnchecked(Device("Zed", "198.18.1.7", "00:00:00:00:00:07"));
    table.AppendUnchecked(Device("Abe", "198.18.1.8", "00:00:00:00:00:08"));
    return RelayPageOutcome{};
  };
  h.run.hooks.upnpStart = [&] { startThread = std::this_thread::get_id(); };
  h.run.hooks.upnpFinish = [&] { finishThread = std::this_thread::get_id(); };
  SearchReport seen;
  h.run.events.onFinished = [&](const SearchReport& r) {
    finishedThread = std::this_thread::get_id();
    seen = r;
  };
  h.settings.upnpSearch = true;
  h.state.table.projFilter = "ALL";

  // Start sets the searching state at once on the caller's thread: button 1 disabled with
  // "Searching...", and button 3 disabled.
  ASSERT_TRUE(h.run.Start(h.state, h.settings));
  EXPECT_FALSE(h.state.button1.enabled);
  EXPECT_EQ(h.state.button1.caption, "Searching...");
  EXPECT_FALSE(h.state.button3.enabled);
  // Start refuses while a run is under way.
  EXPECT_FALSE(h.run.Start(h.state, h.settings)) << "a second run while one is under way";
  EXPECT_EQ(h.state.table.grid.DeviceRowCount(), 0) << "nothing reaches the state off its thread";

  ASSERT_TRUE(h.DrainUntilDone(milliseconds(5000)));
  EXPECT_NE(hookThread, caller);
  EXPECT_EQ(startThread, caller);
  EXPECT_EQ(finishThread, caller);
  EXPECT_EQ(finishedThread, caller);
  // The request path carries the project filter as DeviceType, here ALL.
  EXPECT_EQ(requested, "198.18.1.200/device.get?DeviceType=ALL");
  EXPECT_EQ(seen.path, SearchPath::kHttpRelay);
  EXPECT_EQ(h.state.table.grid.Cell(kColModel, 0), "Model") << "the header stays";
  EXPECT_EQ(h.state.table.grid.Cell(kColModel, 1), "Abe");
  EXPECT_EQ(h.state.table.grid.Cell(kColModel, 2), "Zed");
  EXPECT_EQ(h.state.table.m_DeviceList.size(), 2u);
  // m_NextRow points past the header and the two device rows: 1 + 2 = 3.
  EXPECT_EQ(h.state.table.m_NextRow, 3);
  EXPECT_EQ(h.state.label1, "2 device(s) found!");
  EXPECT_FALSE(h.state.button1.enabled) << "UPnP runs: its result thread gives the buttons back";
}

// The hook waits on the cancel flag for up to 30 s. Cancel must set the flag and return within a
// second, and the finish the run would have posted must never fire.
TEST(SearchRunThread, CancelEndsAHangingRunWithoutFinishing) {
  HookRun h;
  std::atomic<bool> entered{false};
  h.run.hooks.httpRelay = [&](DeviceTable&, const HttpRelayRequest&,
                              const std::atomic<bool>& cancelled) {
    entered = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cancelled && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(milliseconds(5));
    return RelayPageOutcome{};
  };
  int finished = 0;
  h.run.events.onFinished = [&](const SearchReport&) { ++finished; };
  ASSERT_TRUE(h.run.Start(h.state, h.settings));
  while (!entered) std::this_thread::sleep_for(milliseconds(1));
  const auto before = std::chrono::steady_clock::now();
  h.run.Cancel();
  EXPECT_LT(std::chrono::steady_clock::now() - before, milliseconds(1000));
  // Running pending tasks after Cancel shows that nothing still queued calls onFinished.
  h.dispatcher.RunPending(milliseconds(50));
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(h.run.Running());
  // The run can be used again afterwards.
  h.run.hooks.httpRelay = [](DeviceTable&, const HttpRelayRequest&, const std::atomic<bool>&) {
    return RelayPageOutcome{};
  };
  ASSERT_TRUE(h.run.Start(h.state, h.settings));
  ASSERT_TRUE(h.DrainUntilDone(milliseconds(5000)));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(h.state.label1, "0 device(s) found!");
}

// The run is destroyed while its worker's finish may already be queued. Running that task
// afterwards must neither call onFinished nor touch the state, which outlives the run.
TEST(SearchRunThread, TasksOfADestroyedRunDoNothing) {
  QueueDispatcher dispatcher;
  SearchWindowState state;
  SearchSettings settings;
  settings.ipRelay = true;
  settings.relayProtocol = "HttpCmd";
  int finished = 0;
  {
    SearchRun run(dispatcher);
    run.hooks.httpRelay = [](DeviceTable& t, const HttpRelayRequest&, const std::atomic<bool>&) {
      t.AppendUnchecked(Device("A", "198.18.1.2", "00:00:00:00:00:02"));
      return RelayPageOutcome{};
    };
    run.events.onFinished = [&](const SearchReport&) { ++finished; };
    ASSERT_TRUE(run.Start(state, settings));
    // The 100 ms sleep gives the worker time to post before the run goes out of scope.
    std::this_thread::sleep_for(milliseconds(100));  // the worker posts its finish meanwhile
  }
  dispatcher.RunPending(milliseconds(50));
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(state.table.grid.DeviceRowCount(), 0);
}

TEST(SearchRunThread, AReplyMacCheckTurnsReverseOnWhenNothingIsShown) {
  // A filtered-out device is parsed (its MAC checked) but leaves no row, so the finish does not
  // sort and the reverse flag stays as the parse left it.
  HookRun h;
  h.state.table.projFilter = "DVR";
  h.state.sort.m_SortReverse = false;
  h.run.hooks.httpRelay = [](DeviceTable& t, const HttpRelayRequest&, const std::atomic<bool>&) {
    const std::string plain = kReply;
    // The length includes the NUL, since each package ends with one.
    ParserPlainPkg(reinterpret_cast<const unsigned char*>(plain.c_str()), plain.size() + 1, t);
    return RelayPageOutcome{};
  };
  ASSERT_TRUE(h.run.Start(h.state, h.settings));
  ASSERT_TRUE(h.DrainUntilDone(milliseconds(5000)));
  EXPECT_EQ(h.state.table.m_DeviceList.size(), 1u);
  EXPECT_EQ(h.state.table.grid.DeviceRowCount(), 0);
  EXPECT_TRUE(h.state.sort.m_SortReverse);
}

// What a partial or failed run tells: the notes for the CLI and the log, the result line's
// marker, and whether the query reached anything at all.
TEST(SearchNotes, EveryPartialResultSaysSo) {
  SearchSettings settings;
  settings.relayAddress = "198.18.3.70";
  settings.adapterText = "0.0.0.0";
  // Builds a report for one path and applies one change to it.
  const auto with = [](SearchPath path, auto change) {
    SearchReport r;
    r.path = path;
    change(r);
    return r;
  };
  // Each partial or failed outcome must give exactly one note, and a complete run gives none.
  // Capped listening, a full relay buffer, an error status or a cut page mark the list incomplete.
  // A socket failure, a refused redirect, or a page that never answered fails the query. A send
  // failure is both incomplete and failed, unless a device was still heard.
  const struct {
    const char* what;
    SearchReport report;
    const char* note;  // a piece of the one note expected
    bool incomplete;
    bool failed;
  } cases[] = {
      {"complete", with(SearchPath::kAllAdapters, [](SearchReport&) {}), nullptr, false, false},
      {"listen bound", with(SearchPath::kOneAdapter, [](SearchReport& r) { r.listenCapped = true; }),
       "still arriving when the search stopped listening after 60 s; the list may be incomplete",
       true, false},
      {"relay buffer", with(SearchPath::kTcpRelay, [](SearchReport& r) { r.relayAnswerFull = true; }),
       "filled the 65536-byte buffer; the list may be incomplete", true, false},
      {"error status", with(SearchPath::kHttpRelay, [](SearchReport& r) { r.relayPage.httpStatus = 404; }),
       "relay page 198.18.3.70 answered with HTTP status 404", true, false},
      {"page cut", with(SearchPath::kHttpRelay, [](SearchReport& r) {
         r.relayPage.httpStatus = 200;
         r.relayPage.cut = true;
       }),
       "was cut at 1048576 bytes; the list may be incomplete", true, false},
      {"not sent", with(SearchPath::kOneAdapter, [](SearchReport& r) {
         r.querySendFailed = true;
         r.sendError = "Network is unreachable";
       }),
       "could not be sent on any adapter: Network is unreachable", true, true},
      {"not sent, heard", with(SearchPath::kAllAdapters, [](SearchReport& r) {
         r.querySendFailed = true;
         r.newDevices = 2;
       }),
       "could not be sent on any adapter; no device was asked", true, false},
      {"no bind", with(SearchPath::kOneAdapter, [](SearchReport& r) {
         r.socketFailed = true;
         r.socketError = "Cannot assign requested address";
       }),
       "cannot use adapter address 0.0.0.0 (port 6667): Cannot assign requested address", false, true},
      {"no relay", with(SearchPath::kTcpRelay, [](SearchReport& r) {
         r.socketFailed = true;
         r.socketError = "Connection refused";
       }),
       "no connection to the relay 198.18.3.70: Connection refused", false, true},
      {"no page", with(SearchPath::kHttpRelay, [](SearchReport& r) {
         r.relayPage.complete = false;
         r.relayPage.error = "Couldn't connect to server";
       }),
       "did not load completely: Couldn't connect to server", false, true},
      {"refused redirect", with(SearchPath::kHttpRelay, [](SearchReport& r) {
         r.relayPage.complete = false;
         r.relayPage.httpStatus = 302;
         r.relayPage.redirectRefused = true;
         r.relayPage.error = "redirect to http://127.0.0.1/ refused";
       }),
       "198.18.3.70 was not read: redirect to http://127.0.0.1/ refused", false, true},
      {"half a page", with(SearchPath::kHttpRelay, [](SearchReport& r) {
         r.relayPage.complete = false;
         r.relayPage.httpStatus = 200;
         r.relayPage.error = "Timeout was reached";
       }),
       "did not load completely: Timeout was reached", false, false},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> notes = SearchNotes(c.report, settings);
    if (c.note) {
      ASSERT_EQ(notes.size(), 1u) << c.what;
      EXPECT_NE(notes[0].find(c.note), std::string::npos) << c.what << ": " << notes[0];
    } else {
      EXPECT_TRUE(notes.empty()) << c.what;
    }
    EXPECT_EQ(SearchMayBeIncomplete(c.report), c.incomplete) << c.what;
    EXPECT_EQ(SearchQueryFailed(c.report), c.failed) << c.what;
  }
}

// The partial run's note reaches the log. The label gets texts.mayBeIncomplete appended after one
// space.
TEST(SearchNotes, ThePartialRunLogsAndMarksItsResultLine) {
  HookRun h;
  h.run.texts.mayBeIncomplete = "(incomplet)";
  h.run.hooks.httpRelay = [](DeviceTable& t, const HttpRelayRequest&, const std::atomic<bool>&) {
    t.AppendUnchecked(Device("A", "198.18.1.2", "00:00:00:00:00:02"));
    RelayPageOutcome outcome;
    // A 503 status with a device found makes the result partial, not failed.
    outcome.httpStatus = 503;
    return outcome;
  };
  DiagLog::ClearRecent();
  ASSERT_TRUE(h.run.Start(h.state, h.settings));
  ASSERT_TRUE(h.DrainUntilDone(milliseconds(5000)));
  EXPECT_EQ(h.state.label1, "1 device(s) found! (incomplet)");
  const auto log = DiagLog::Recent();
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& line) { return line.find("HTTP status 503") != std::string::npos; }),
            log.end());
}

}  // namespace
}  // namespace scanvale
