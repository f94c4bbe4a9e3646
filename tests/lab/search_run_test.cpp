// The search run against a simulated site, over the lab's three adapters (sv2 with two
// addresses): both reply styles, a device configured for another subnet, relays, the reply
// store's limits, bad datagrams, and the command-line companion's output.

#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/search_run.h"
#include "protocol/control_package.h"
#include "protocol/diag_log.h"
#include "protocol/net_adapters.h"
#include "protocol/udp_sockets.h"
#include "support/devsim.h"
#include "support/dispatcher.h"
#include "support/lab_guard.h"

namespace scanvale {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing::DevSim;
using testing::DevSimRecord;

struct SiteDevice {
  SiteDevice(std::string id_, std::string ip_, std::string mac_, int link_ = 0,
             std::string reply_ = "unicast", std::string extra_ = "", std::string model_ = "",
             std::string dev_ = "0")
      : id(std::move(id_)), ip(std::move(ip_)), mac(std::move(mac_)), link(link_),
        reply(std::move(reply_)), extra(std::move(extra_)), model(std::move(model_)),
        dev(std::move(dev_)) {}
  std::string id;
  std::string ip;
  std::string mac;
  int link;  // -1: on no segment (known to relays only)
  std::string reply;
  std::string extra;  // more JSON members, with a leading comma
  std::string model;
  std::string dev;
};

// Builds one device object by plain string concatenation with no escaping, so every value must
// already be valid JSON text. The id doubles as the name and the ip doubles as the gateway. For
// example, id "A" with an empty model becomes model "M-A", which the first test expects in grid
// row 1.
std::string DeviceJson(const SiteDevice& d) {
  // An empty model falls back to "M-" plus the id. The CLI tests pass explicit models so they can
  // control the sort order.
  const std::string model = d.model.empty() ? "M-" + d.id : d.model;
  return "{\"id\": \"" + d.id + "\", \"name\": \"" + d.id + "\", \"model\": \"" + model +
         "\", \"proj\": \"IP-Cam\", \"ip\": \"" + d.ip +
         "\", \"trigger_port\": \"80\", \"netmask\": \"255.255.255.0\", \"gateway\": \"" + d.ip +
         "\", \"dns\": \"198.18.0.53\", \"mac\": \"" + d.mac + "\", \"dev\": \"" + d.dev +
         "\", \"note\": \"n-" + d.id + "\", \"idpw\": \"1\", \"vendor\": \"Vend\", \"link\": " +
         (d.link < 0 ? std::string("null") : std::to_string(d.link)) + ", \"reply\": \"" +
         d.reply + "\"" + d.extra + "}";
}

// Assembles a whole site for the simulator. relays and relayPages are raw JSON array text and
// default to empty arrays.
std::string SiteJson(const std::vector<SiteDevice>& devices, const std::string& relays = "[]",
                     const std::string& relayPages = "[]") {
  std::string json = "{\"devices\": [";
  // The first device is preceded by a bare newline and each later one by ",\n", so the array never
  // ends with a comma.
  for (std::size_t i = 0; i < devices.size(); ++i) json += (i ? ",\n" : "\n") + DeviceJson(devices[i]);
  return json + "], \"relays\": " + relays + ", \"relay_pages\": " + relayPages + "}";
}

// A, B on sv0; C and F (configured for another subnet) on sv1; D, E, G on sv2, whose two
// subnets are 198.18.3.0/24 and 198.18.4.0/24. B answers three times.
const std::vector<SiteDevice> kSite = {
    {"A", "198.18.1.10", "02:00:00:00:01:0A", 0, "unicast"},
    {"B", "198.18.1.11", "02:00:00:00:01:0B", 0, "broadcast", ", \"duplicates\": 2"},
    {"C", "198.18.2.10", "02:00:00:00:02:0A", 1, "broadcast"},
    {"F", "10.9.9.9", "02:00:00:00:02:0F", 1, "broadcast"},
    {"D", "198.18.3.10", "02:00:00:00:03:0A", 2, "unicast"},
    {"E", "198.18.4.10", "02:00:00:00:04:0A", 2, "broadcast"},
    {"G", "10.8.8.8", "02:00:00:00:03:0F", 2, "broadcast"},
};

// Lists the host's adapter addresses and then adds the selector entries, including the "All
// NetCard" item. On the lab host this gives four cards, as the assertion in
// AdaptersKeepTheirRepliesApart requires: sv0, sv1 and sv2's two addresses.
NetCardTable LabTable() {
  NetCardTable cards;
  GetNetCardAddrs(cards);
  FillNetCardSelector(cards, "All NetCard");
  return cards;
}

// Collects everything one run leaves behind: the window state it wrote, the final report, the
// event order, the wall time and whether it stopped.
struct RunResult {
  SearchWindowState state;
  SearchReport report;
  std::vector<std::string> events;  // "full:<text>" and "finished", in order
  // Measured by the test around Start and the pump loop. The timing checks use report.elapsed
  // instead, which the run measures itself.
  milliseconds wall{0};
  // Stays false when Start refuses the settings or when the bound expires with the run still
  // going. Every test asserts it before trusting the rest.
  bool ended = false;

  // A set collapses duplicate rows. That is why the tests also compare m_DeviceList.size(): a
  // device listed twice would pass this check alone.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& d : state.table.m_DeviceList) names.insert(std::string(FieldText(d.name)));
    return names;
  }
  // Returns the first row whose name matches, or nullptr. The pointer points into this RunResult's
  // table and lives only as long as it does.
  const tComUnitInfo* Named(const std::string& name) const {
    for (const auto& d : state.table.m_DeviceList)
      if (FieldText(d.name) == name) return &d;
    return nullptr;
  }
};

SearchSettings Settings(const std::string& adapter, const char* delay = "Short") {
  SearchSettings s;
  s.netCards = LabTable();
  if (adapter == "all") {
    s.adapterItemIndex = s.netCards.m_NetCardNum;
    s.adapterText = "All NetCard";
  } else {
    s.adapterItemIndex = -1;
    s.adapterText = adapter;
  }
  s.delayCaption = delay;
  return s;
}

// Runs one search to completion on this thread. The loop pumps the dispatcher in slices of up to
// 20 ms until Running() turns false or the bound passes. The 30 s default is far above any
// expected run, so an overrun shows up as ended == false and not as a hang.
RunResult Search(const SearchSettings& settings, milliseconds bound = 30s) {
  RunResult r;
  QueueDispatcher dispatcher;
  SearchRun run(dispatcher);
  // Each buffer-full notice is logged with a "full:" prefix, so the flood test can check that it
  // comes exactly once and before "finished".
  run.events.onBufferFull = [&](const std::string& text) { r.events.push_back("full:" + text); };
  run.events.onFinished = [&](const SearchReport& report) {
    r.events.push_back("finished");
    r.report = report;
  };
  const auto start = std::chrono::steady_clock::now();
  // A refused start returns with ended still false and no events. The caller's ASSERT on ended
  // then stops the test.
  if (!run.Start(r.state, settings)) return r;
  while (run.Running() && std::chrono::steady_clock::now() - start < bound)
    dispatcher.RunPending(milliseconds(20));
  r.wall = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
  r.ended = !run.Running();
  return r;
}

// Keeps only the UDP records whose destination ends in port 6666. The simulator's records build up
// across runs, so callers compare sizes taken before and after each search.
std::vector<DevSimRecord> QueriesTo6666(const DevSim& sim) {
  std::vector<DevSimRecord> out;
  for (const auto& r : sim.Records())
    if (r.proto == "udp" && r.dst.ends_with(":6666")) out.push_back(r);
  return out;
}

// The exact bytes a query with this flag should have on the wire, built by the same packer the
// search uses. The expectations therefore follow the package format without repeating it.
std::string QueryWire(int flag) {
  std::string wire;
  MakeControlPkg(flag, wire, nullptr);
  return wire;
}

TEST(SearchLab, AllAdaptersHearsEveryDeviceOnceInBothReplyStyles) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(SiteJson(kSite));
  ASSERT_TRUE(sim.running());
  const RunResult r = Search(Settings("all"));
  // The remaining checks read the report and the table, which are meaningless if the pump loop
  // gave up at the bound.
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.report.path, SearchPath::kAllAdapters);
  EXPECT_EQ(r.Names(), (std::set<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
  // B repeats its answer twice more and each device answers both queries, so the store receives
  // well over seven replies. Deduplication must bring the list down to one row per device.
  EXPECT_EQ(r.state.table.m_DeviceList.size(), 7u) << "every device once, though most answered twice";
  EXPECT_EQ(r.state.table.grid.DeviceRowCount(), 7);
  EXPECT_GT(r.report.recvBefore, 0);
  EXPECT_GT(r.report.recvAfter, 0) << "the repeated query is answered as well";
  EXPECT_EQ(r.state.label1, "7 device(s) found!");
  // Row 0 is the header, so row 1 is the first device. "M-A" sorts first among the models M-A …
  // M-G.
  EXPECT_EQ(r.state.table.grid.Cell(kColModel, 1), "M-A") << "sorted by model";
  EXPECT_TRUE(r.state.button2.enabled);

  const tComUnitInfo* f = r.Named("F");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FieldText(f->ip), "10.9.9.9");
  EXPECT_EQ(FieldText(f->mac), "02:00:00:00:02:0F");
  EXPECT_EQ(FieldText(f->dns), "198.18.0.53");
  EXPECT_EQ(FieldText(f->note), "n-F");
  EXPECT_EQ(FieldText(f->vendor), "Vend");

  // Two flag 0 queries from every address, as limited broadcasts from a system-chosen port.
  const auto queries = QueriesTo6666(sim);
  // Counts queries by source address, the part before ':'. Expected: two per address over four
  // addresses, eight in all, every one a limited broadcast.
  std::map<std::string, int> perSource;
  for (const auto& q : queries) {
    EXPECT_EQ(q.dst, "255.255.255.255:6666");
    EXPECT_EQ(q.bytes, QueryWire(kFlagQuery));
    perSource[q.src.substr(0, q.src.find(':'))]++;
    // In all-adapters mode the query comes from a system-chosen port, not 6667, whereas the
    // one-adapter mode below sends from adapter:6667.
    EXPECT_NE(q.src.substr(q.src.find(':') + 1), "6667");
  }
  EXPECT_EQ(perSource, (std::map<std::string, int>{
                           {"198.18.1.1", 2}, {"198.18.2.1", 2}, {"198.18.3.1", 2}, {"198.18.4.1", 2}}));
  // Short: four quiet waits of 0.5 s, stretched a little by the replies.
  EXPECT_GE(r.report.elapsed, 1900ms);
  EXPECT_LT(r.report.elapsed, 3500ms);
}

TEST(SearchLab, OneAdapterHearsItsSegmentInBothReplyStyles) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(SiteJson(kSite));
  ASSERT_TRUE(sim.running());
  // sv2's two addresses expect the same three names. D, E and G share one wire, so a broadcast
  // from either address reaches all three whatever their configured subnet.
  const struct {
    const char* adapter;
    std::set<std::string> names;
  } cases[] = {
      {"198.18.1.1", {"A", "B"}},
      {"198.18.2.1", {"C", "F"}},
      {"198.18.3.1", {"D", "E", "G"}},  // one wire: the other subnet's devices hear it too
      {"198.18.4.1", {"D", "E", "G"}},
  };
  // The simulator lives across the loop, so each case counts the queries it adds from the size
  // just before its own search.
  for (const auto& c : cases) {
    const std::size_t queriesBefore = QueriesTo6666(sim).size();
    const RunResult r = Search(Settings(c.adapter));
    ASSERT_TRUE(r.ended) << c.adapter;
    EXPECT_EQ(r.report.path, SearchPath::kOneAdapter);
    EXPECT_EQ(r.Names(), c.names) << c.adapter;
    EXPECT_EQ(r.state.table.m_DeviceList.size(), c.names.size()) << c.adapter;
    EXPECT_GT(r.report.recvAfter, 0) << c.adapter << ": the second pass hears them again";
    const auto queries = QueriesTo6666(sim);
    // One adapter sends exactly two queries, one per pass, both bound to the chosen address at
    // port 6667.
    ASSERT_EQ(queries.size() - queriesBefore, 2u) << c.adapter;
    for (std::size_t i = queriesBefore; i < queries.size(); ++i) {
      EXPECT_EQ(queries[i].src, std::string(c.adapter) + ":6667");
      EXPECT_EQ(queries[i].dst, "255.255.255.255:6666");
      EXPECT_EQ(queries[i].bytes, QueryWire(kFlagQuery));
    }
    // Each case must end within 2.5 s, against roughly 2 s of waits when nothing answers.
    EXPECT_LT(r.report.elapsed, 2500ms) << c.adapter;
  }
}

// Each adapter keeps the replies meant for it: unicasts to its address, and broadcasts by
// the sender's subnet (another subnet: the interface's first address).
TEST(SearchLab, AdaptersKeepTheirRepliesApart) {
  SCANVALE_REQUIRE_LAB();
  DevSim sim(SiteJson(kSite));
  ASSERT_TRUE(sim.running());
  // Opens one receive slot per card. Each slot holds a unicast socket and a broadcast-reply
  // socket, which are read separately below.
  NetCardSockets sockets;
  const NetCardTable cards = LabTable();
  ASSERT_EQ(cards.m_NetCardNum, 4);
  sockets.Open(cards);
  // A zero return is taken as "sent on every card"; the replies are then read by hand instead of
  // through SearchRun.
  ASSERT_EQ(sockets.SendToAllNetCards(QueryWire(kFlagQuery)), 0);

  std::map<std::string, std::set<std::string>> heard;  // adapter -> device names
  std::vector<int> fds;
  // The descriptors are pushed in pairs, so ready[2*i] is slot i's unicast socket and ready[2*i+1]
  // its broadcast one. The reads below depend on this layout.
  for (const auto& slot : sockets.m_RecvSockets) {
    ASSERT_TRUE(slot.socket.valid());
    ASSERT_TRUE(slot.broadcast.valid());
    fds.push_back(slot.socket.fd());
    fds.push_back(slot.broadcast.socket.fd());
  }
  // Listens for 1.5 s in waits of at most 200 ms, so the deadline is checked often. A timed-out
  // wait simply loops.
  const auto end = std::chrono::steady_clock::now() + 1500ms;
  std::string datagram;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<bool> ready;
    if (WaitAnyReadable(fds, 200ms, ready) != WaitResult::kReady) continue;
    for (std::size_t i = 0; i < sockets.m_RecvSockets.size(); ++i) {
      const auto& slot = sockets.m_RecvSockets[i];
      // Slot i is labelled with card entry i, which assumes m_RecvSockets follows the order of the
      // table it was opened from.
      const std::string adapter(cards.Entry(static_cast<int>(i)));
      // Decodes and parses each datagram into a scratch table and files the device names under the
      // adapter that received them.
      const auto note = [&](const std::string& wire) {
        DeviceTable t;
        const std::string plain = DecodeWire(wire);
        ParserPlainPkg(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), t);
        for (const auto& d : t.m_DeviceList) heard[adapter].insert(std::string(FieldText(d.name)));
      };
      if (ready[2 * i] && ReceiveDatagram(slot.socket, datagram) > 0) note(datagram);
      // For the broadcast socket, only a return of 1 counts as a reply kept by this adapter. Any
      // other value is ignored.
      if (ready[2 * i + 1] && ReceiveBroadcastReply(slot.broadcast, datagram) == 1) note(datagram);
    }
  }
  EXPECT_EQ(heard["198.18.1.1"], (std::set<std::string>{"A", "B"}));
  EXPECT_EQ(heard["198.18.2.1"], (std::set<std::string>{"C", "F"}));
  EXPECT_EQ(heard["198.18.3.1"], (std::set<std::string>{"D", "G"}));
  EXPECT_EQ(heard["198.18.4.1"], (std::set<std::string>{"D", "E"}));
}

// Runs with no simulator at all, so every wait runs its full length.
TEST(SearchLab, NothingAnswersShortRunsTakeTheirWaits) {
  SCANVALE_REQUIRE_LAB();
  for (const char* adapter : {"all", "198.18.1.1"}) {
    const RunResult r = Search(Settings(adapter));
    ASSERT_TRUE(r.ended) << adapter;
    // All adapters: (2 x 1 + 2) waits of 0.5 s; one adapter: two first waits of 1 s.
    EXPECT_GE(r.report.elapsed, 1950ms) << adapter;
    EXPECT_LT(r.report.elapsed, 2600ms) << adapter;
    // With nothing found, the result line still counts zero. Button 2 stays disabled while button
    // 1 is enabled again for another run.
    EXPECT_EQ(r.state.label1, "0 device(s) found!") << adapter;
    EXPECT_FALSE(r.state.button2.enabled) << adapter;
    EXPECT_TRUE(r.state.button1.enabled) << adapter;
    EXPECT_EQ(r.state.table.grid.DeviceRowCount(), 0) << adapter;
    // The grid keeps its header plus one empty row, but DeviceRowCount reports none.
    EXPECT_EQ(r.state.table.grid.RowCount(), 2) << adapter << ": one empty line under the header";
  }
}

TEST(SearchLab, LongReplyIsCutWithOneAdapterAndReadWholeWithAll) {
  SCANVALE_REQUIRE_LAB();
  // "oversize" makes L's reply longer than the one-adapter receive path keeps, while the
  // all-adapters path reads it whole.
  SiteDevice big{"L", "198.18.1.20", "02:00:00:00:01:14", 0, "unicast", ", \"oversize\": 600"};
  DevSim sim(SiteJson({big}));
  ASSERT_TRUE(sim.running());

  const RunResult one = Search(Settings("198.18.1.1"));
  ASSERT_EQ(one.state.table.m_DeviceList.size(), 1u);
  const tComUnitInfo& cut = one.state.table.m_DeviceList.front();
  EXPECT_EQ(FieldText(cut.mac), "02:00:00:00:01:14");
  // Fields placed after the cut come back empty or with a fallback value. The MAC, which comes
  // earlier, survives intact.
  EXPECT_EQ(FieldText(cut.idpw), "") << "what follows the 383rd byte is lost";
  // The cut reply's vendor is not the "Vend" the device sent.
  EXPECT_EQ(FieldText(cut.vendor), "Kestrilon");

  const RunResult all = Search(Settings("all"));
  ASSERT_EQ(all.state.table.m_DeviceList.size(), 1u);
  const tComUnitInfo& whole = all.state.table.m_DeviceList.front();
  EXPECT_EQ(FieldText(whole.idpw), "1");
  EXPECT_EQ(FieldText(whole.vendor), "Vend");
  // The padded note fills its whole field, so its length is the field size minus one byte for the
  // terminator.
  EXPECT_EQ(FieldText(whole.note).size(), sizeof whole.note - 1) << "the padded note, cut to its field";
}

TEST(SearchLab, FullStoreEndsTheSecondPassAfterItsFirstReply) {
  SCANVALE_REQUIRE_LAB();
  // A single simulated entry that sends 4000 replies, each with its own address counting up from
  // ip_base.
  SiteDevice flood{"Flood", "198.18.1.30", "02:00:00:00:01:1E", 0, "unicast",
                   ", \"flood\": {\"count\": 4000, \"ip_base\": \"198.18.1.100\"}"};
  DevSim sim(SiteJson({flood}));
  ASSERT_TRUE(sim.running());
  // The bound is raised to 60 s because 4000 replies take longer to drain than the default allows.
  const RunResult r = Search(Settings("198.18.1.1"), 60s);
  ASSERT_TRUE(r.ended);
  // The first pass stops only when the store is full, so it records exactly kReplyStoreSlots
  // replies.
  EXPECT_EQ(r.report.recvBefore, kReplyStoreSlots);
  // The second pass ends after its first reply, because the store is already full.
  EXPECT_EQ(r.report.recvAfter, 1);
  EXPECT_TRUE(r.report.bufferFull);
  // The buffer-full notice fires once, with this text, and before the finished event.
  EXPECT_EQ(r.events, (std::vector<std::string>{"full:Receive buffer is full.", "finished"}));
  EXPECT_EQ(r.state.table.m_DeviceList.size(), 4000u);
  EXPECT_EQ(r.state.label1, "4000 device(s) found!");
}

TEST(SearchLab, UdpRelayGetsAFlag2QueryOnlyInTheOneAdapterMode) {
  SCANVALE_REQUIRE_LAB();
  const std::vector<SiteDevice> devices = {
      {"R1", "198.19.5.10", "02:00:00:00:05:0A", -1},
      {"R2", "198.19.5.11", "02:00:00:00:05:0B", -1},
      {"A", "198.18.2.10", "02:00:00:00:02:0A", 1},
  };
  DevSim sim(SiteJson(devices,
                      R"([{"kind": "udp", "ip": "198.18.2.50", "link": 1, "devices": ["R1", "R2"]}])"));
  ASSERT_TRUE(sim.running());
  // The lowercase "tcp" case shows that only the exact text "TCP" selects the TCP relay. Anything
  // else leaves the UDP relay path.
  const struct {
    const char* adapter;
    const char* protocol;
    std::set<std::string> names;
    const char* dst;
    int flag;
  } cases[] = {
      {"198.18.2.1", "UDP", {"R1", "R2"}, "198.18.2.50:6666", kFlagRelayQuery},
      {"198.18.2.1", "tcp", {"R1", "R2"}, "198.18.2.50:6666", kFlagRelayQuery},  // not "TCP"
      {"all", "UDP", {"A"}, "255.255.255.255:6666", kFlagQuery},
  };
  for (const auto& c : cases) {
    const std::size_t before = QueriesTo6666(sim).size();
    SearchSettings s = Settings(c.adapter);
    s.ipRelay = true;
    s.relayAddress = "198.18.2.50";
    s.relayProtocol = c.protocol;
    const RunResult r = Search(s);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.Names(), c.names) << c.adapter << " " << c.protocol;
    const auto queries = QueriesTo6666(sim);
    ASSERT_GT(queries.size(), before);
    for (std::size_t i = before; i < queries.size(); ++i) {
      // Only queries on link 1 are checked. The all-adapters case also broadcasts on the other
      // links, whose destination matches anyway but is not the point here.
      if (queries[i].link != 1) continue;
      EXPECT_EQ(queries[i].dst, c.dst) << c.adapter << " " << c.protocol;
      EXPECT_EQ(queries[i].bytes, QueryWire(c.flag)) << c.adapter << " " << c.protocol;
    }
  }
}

TEST(SearchLab, TcpRelayAnswersRefusesOrHangs) {
  SCANVALE_REQUIRE_LAB();
  const std::vector<SiteDevice> devices = {
      {"T1", "198.19.6.10", "02:00:00:00:06:0A", -1},
      {"T2", "198.19.6.11", "02:00:00:00:06:0B", -1},
  };
  DevSim sim(SiteJson(devices, R"([{"kind": "tcp", "ip": "198.18.1.60", "link": 0},
                                   {"kind": "tcp-hang", "ip": "198.18.1.61", "link": 0}])"));
  ASSERT_TRUE(sim.running());
  // Every TCP case searches from sv0's address, the segment where both relays are reachable.
  const auto tcp = [&](const char* relay) {
    SearchSettings s = Settings("198.18.1.1");
    s.ipRelay = true;
    s.relayProtocol = "TCP";
    s.relayAddress = relay;
    return Search(s);
  };

  // T1 and T2 are known only to the relays, so finding both shows the answer travelled over the
  // TCP stream.
  const RunResult ok = tcp("198.18.1.60");
  ASSERT_TRUE(ok.ended);
  EXPECT_EQ(ok.report.path, SearchPath::kTcpRelay);
  EXPECT_EQ(ok.Names(), (std::set<std::string>{"T1", "T2"}));
  EXPECT_FALSE(ok.report.relayTimedOut);
  // The TCP relay path pauses for one second, so even a prompt answer cannot finish sooner.
  EXPECT_GE(ok.report.elapsed, 1000ms) << "the one-second pause";
  EXPECT_LT(ok.report.elapsed, 3000ms);
  bool sawQuery = false;
  // Each matching record overwrites the flag, so the last TCP record sent to the relay must carry
  // the flag 2 query.
  for (const auto& rec : sim.Records())
    if (rec.proto == "tcp" && rec.dst == "198.18.1.60:6666") sawQuery = rec.bytes == QueryWire(kFlagRelayQuery);
  EXPECT_TRUE(sawQuery);

  // The recent log is cleared first, so the CONNECT ERROR line found below must come from this
  // run.
  DiagLog::ClearRecent();
  // No listener sits on .254 of sv0 in the lab, so the connection is refused at once and the run
  // reports a socket failure well under 2 s.
  const RunResult refused = tcp("198.18.1.254");  // a host without a relay: refused at once
  ASSERT_TRUE(refused.ended);
  EXPECT_TRUE(refused.report.socketFailed);
  EXPECT_LT(refused.report.elapsed, 2000ms);
  const auto log = DiagLog::Recent();
  EXPECT_NE(std::find(log.begin(), log.end(), "CONNECT ERROR"), log.end());
  EXPECT_EQ(refused.state.label1, "0 device(s) found!");

  const RunResult hung = tcp("198.18.1.61");
  ASSERT_TRUE(hung.ended);
  EXPECT_TRUE(hung.report.relayTimedOut);
  // A relay that accepts the connection but never answers ends the run at kTcpRelayAnswerBound.
  // The window allows 100 ms early and 2 s late.
  EXPECT_GE(hung.report.elapsed, kTcpRelayAnswerBound - 100ms);
  EXPECT_LT(hung.report.elapsed, kTcpRelayAnswerBound + 2000ms);
  EXPECT_EQ(hung.state.label1, "0 device(s) found!");
  EXPECT_TRUE(hung.state.button1.enabled) << "finished as if the relay had closed";
}

TEST(SearchLab, BadDatagramsAreSkippedAndTheRunEndsOnTime) {
  SCANVALE_REQUIRE_LAB();
  // A 65000-byte payload, close to the largest UDP datagram.
  const std::string huge(65000, 'Q');
  // Each device except Good sends something that must not become a row: text that is not the
  // expected encoding, an empty reply, an oversized reply, binary bytes, or readable packages
  // carrying flag 00 or 07.
  const std::vector<SiteDevice> devices = {
      {"Good", "198.18.1.40", "02:00:00:00:01:28", 0},
      {"Garbage", "198.18.1.41", "02:00:00:00:01:29", 0, "unicast", ", \"raw_reply\": \"%%%not base64 at all\""},
      {"Empty", "198.18.1.42", "02:00:00:00:01:2A", 0, "broadcast", ", \"raw_reply\": \"\""},
      {"Huge", "198.18.1.43", "02:00:00:00:01:2B", 0, "unicast", ", \"raw_reply\": \"" + huge + "\""},
      {"Binary", "198.18.1.44", "02:00:00:00:01:2C", 0, "broadcast", ", \"raw_reply_b64\": \"AAECAwQF/w==\""},
      {"Query", "198.18.1.45", "02:00:00:00:01:2D", 0, "unicast", ", \"reply_text\": \"Kestrilon,00,????\""},
      {"Flag7", "198.18.1.46", "02:00:00:00:01:2E", 0, "unicast",
       ", \"reply_text\": \"Kestrilon,07,x,y,198.18.1.46,80,255.255.255.0\""},
  };
  DevSim sim(SiteJson(devices));
  ASSERT_TRUE(sim.running());
  for (const char* adapter : {"all", "198.18.1.1"}) {
    const RunResult r = Search(Settings(adapter));
    ASSERT_TRUE(r.ended) << adapter;
    // In both modes only Good may appear, and the bad datagrams must not stretch the run past the
    // normal timing bound.
    EXPECT_EQ(r.Names(), (std::set<std::string>{"Good"})) << adapter;
    EXPECT_LT(r.report.elapsed, 3500ms) << adapter;
  }
}

// Partial results say so: the report, the result line's marker and the log line.
bool Logged(const std::string& piece) {
  // Matches by substring over the whole recent log. Callers clear the log before the run so an
  // earlier run's line cannot satisfy the check.
  const auto log = DiagLog::Recent();
  return std::any_of(log.begin(), log.end(),
                     [&](const std::string& line) { return line.find(piece) != std::string::npos; });
}

// Devices known only to relays: more than a relay's answer of 64 KiB can carry.
std::vector<SiteDevice> BehindTheRelay(int count) {
  std::vector<SiteDevice> devices;
  char mac[24];
  char ip[24];
  char name[16];
  // The i < 0xFFFF limit keeps i within the two MAC bytes printed below.
  for (int i = 0; i < count && i < 0xFFFF; ++i) {
    // snprintf rather than "literal" + std::string: GCC 12 at -O3 warns falsely (-Wrestrict).
    std::snprintf(mac, sizeof mac, "02:00:00:00:%02X:%02X", (i >> 8) & 0xFF, i & 0xFF);
    std::snprintf(ip, sizeof ip, "198.19.%d.%d", 8 + i / 200, 10 + i % 200);
    std::snprintf(name, sizeof name, "R%d", i);
    devices.emplace_back(name, ip, mac, -1);
  }
  return devices;
}

TEST(SearchLab, ARelayAnswerBeyondItsBufferIsReportedCut) {
  SCANVALE_REQUIRE_LAB();
  // 420 devices are enough to overflow the relay's 64 KiB answer, so the list must arrive cut.
  const std::vector<SiteDevice> devices = BehindTheRelay(420);
  DevSim sim(SiteJson(devices, R"([{"kind": "tcp", "ip": "198.18.1.62", "link": 0}])"));
  ASSERT_TRUE(sim.running());
  SearchSettings s = Settings("198.18.1.1");
  s.ipRelay = true;
  s.relayProtocol = "TCP";
  s.relayAddress = "198.18.1.62";
  DiagLog::ClearRecent();
  const RunResult r = Search(s);
  ASSERT_TRUE(r.ended);
  EXPECT_TRUE(r.report.relayAnswerFull);
  EXPECT_FALSE(r.report.relayTimedOut);
  // Some devices must arrive and some must be lost: more than 100 rows but fewer than all 420.
  EXPECT_GT(r.state.table.m_DeviceList.size(), 100u);
  EXPECT_LT(r.state.table.m_DeviceList.size(), 420u);
  // A cut relay answer is marked in three places: the report flag, the suffix on the result line,
  // and the diagnostic log line.
  EXPECT_TRUE(r.state.label1.ends_with("device(s) found! (may be incomplete)")) << r.state.label1;
  EXPECT_TRUE(Logged("65536-byte buffer; the list may be incomplete"));
}

TEST(SearchLab, ATricklingDeviceEndsAtTheListenBoundAndSaysSo) {
  SCANVALE_REQUIRE_LAB();
  // A new reply every 0.4 s: every wait ends with a reply, so only the bound ends a pass.
  DevSim sim(SiteJson({{"Drip", "198.18.1.45", "02:00:00:00:01:2D", 0, "unicast",
                        R"(, "flood": {"count": 100, "burst": 1, "gap_ms": 400})"}}));
  ASSERT_TRUE(sim.running());
  for (const char* adapter : {"198.18.1.1", "all"}) {
    SearchSettings s = Settings(adapter);
    // The 2 s listen bound applies per pass. Without it, a reply every 0.4 s keeps resetting the
    // quiet wait forever.
    s.listenBound = 2s;
    DiagLog::ClearRecent();
    const RunResult r = Search(s);
    ASSERT_TRUE(r.ended) << adapter;
    EXPECT_TRUE(r.report.listenCapped) << adapter;
    // Two passes capped at 2 s each, plus the remaining waits, must stay under 7 s for both the
    // one-adapter and the all-adapters runs.
    EXPECT_LT(r.report.elapsed, 7s) << adapter;
    EXPECT_TRUE(r.state.label1.ends_with(" (may be incomplete)")) << adapter << ": " << r.state.label1;
    EXPECT_TRUE(Logged("stopped listening after 2 s; the list may be incomplete")) << adapter;
  }
}

TEST(SearchLab, AQuerySentNowhereIsReported) {
  SCANVALE_REQUIRE_LAB();
  // Bound to no address in particular, the query has no road to 255.255.255.255.
  SearchSettings one = Settings("0.0.0.0");
  const RunResult r = Search(one);
  ASSERT_TRUE(r.ended);
  // The socket itself opens; only the send fails. That is reported separately, and the result line
  // is marked incomplete.
  EXPECT_FALSE(r.report.socketFailed);
  EXPECT_TRUE(r.report.querySendFailed);
  EXPECT_FALSE(r.report.sendError.empty());
  EXPECT_EQ(r.state.label1, "0 device(s) found! (may be incomplete)");

  SearchSettings none = Settings("all");
  // With an empty card table the selector holds only the "All NetCard" item. Its index is
  // m_NetCardNum, which is 0 here, so item 0 means all adapters.
  none.netCards = NetCardTable{};
  FillNetCardSelector(none.netCards, "All NetCard");
  none.adapterItemIndex = 0;
  const RunResult noAdapter = Search(none);
  ASSERT_TRUE(noAdapter.ended);
  EXPECT_TRUE(noAdapter.report.querySendFailed);
  EXPECT_EQ(noAdapter.report.sendError, "no adapter has an IPv4 address");
}

// ---- the command-line companion ------------------------------------------------------------

struct CliResult {
  // Stays -1 when the pipe cannot be opened or the child does not exit normally.
  int status = -1;
  std::string out;
};

// Runs the command through the shell and collects all of its standard output before pclose waits
// for it to exit.
CliResult RunCommand(const std::string& command) {
  CliResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  // Only a normal exit yields a status; a signal-terminated child reports -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Standard error is discarded here; RunCliApart captures it when a test needs it.
CliResult RunCli(const std::string& args) {
  return RunCommand(std::string(SCANVALE_BINARY_DIR) + "/src/cli/scanvale-cli " + args +
                    " 2>/dev/null");
}

// Splits on '\n' and drops empty lines. CSV lines keep their trailing '\r', which CsvAddresses
// never reaches because it stops at the fourth field.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The IP column (the fourth) of a CSV listing without its header, sorted.
std::vector<std::string> CsvAddresses(const std::string& csv) {
  std::vector<std::string> ips;
  const std::vector<std::string> lines = Lines(csv);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string field;
    // Reads at most four comma-separated fields, leaving field on the IP column. A line with fewer
    // fields leaves the last one it read.
    for (int column = 0; column < 4 && std::getline(fields, field, ','); ++column) {}
    ips.push_back(field);
  }
  std::sort(ips.begin(), ips.end());
  return ips;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string SourceFile(const std::string& relative) {
  std::ifstream in(std::string(SCANVALE_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SearchCliLab, JsonListsExactlyTheSimulatedDevices) {
  SCANVALE_REQUIRE_LAB();
  // Z sends an empty device field, which the parse stores as one blank.
  std::vector<SiteDevice> devices = {
      {"Z", "198.18.2.30", "02:00:00:00:02:1E", 1, "broadcast", "", "Alpha", ""},
      {"Y", "198.18.1.30", "02:00:00:00:01:1E", 0, "unicast", ", \"duplicates\": 1", "Beta"},
      {"X", "10.7.7.7", "02:00:00:00:03:1E", 2, "broadcast", "", "Gamma"},
  };
  DevSim sim(SiteJson(devices));
  ASSERT_TRUE(sim.running());
  // The expected array lists Z, Y, X in model order (Alpha, Beta, Gamma), not in site order. Y's
  // duplicate reply must still produce one object.
  const CliResult r = RunCli("search --adapter all --delay short --format json");
  ASSERT_EQ(r.status, 0);
  // The CLI writes keys in its own order, without id, link or reply, and adds an empty firmware
  // field.
  const auto object = [](const SiteDevice& d, const char* dev) {
    return "  {\"model\": \"" + d.model + "\", \"proj\": \"IP-Cam\", \"name\": \"" + d.id +
           "\", \"ip\": \"" + d.ip + "\", \"trigger_port\": \"80\", \"netmask\": \"255.255.255.0\", "
           "\"gateway\": \"" + d.ip + "\", \"dns\": \"198.18.0.53\", \"mac\": \"" + d.mac +
           "\", \"dev\": \"" + dev + "\", \"note\": \"n-" + d.id +
           "\", \"idpw\": \"1\", \"vendor\": \"Vend\", \"firmware\": \"\"}";
  };
  // Z's empty dev field comes out as a single blank; the others keep "0".
  const std::string expected = "[\n" + object(devices[0], " ") + ",\n" + object(devices[1], "0") +
                               ",\n" + object(devices[2], "0") + "\n]\n";
  EXPECT_EQ(r.out, expected);
}

// ESC, BEL and CR from a device would rewrite the user's terminal; a quote would break a CSV
// record. (A comma cannot travel in a reply: it separates the fields.)
TEST(SearchCliLab, DeviceTextNeverReachesTheTerminalRaw) {
  SCANVALE_REQUIRE_LAB();
  const std::vector<SiteDevice> devices = {
      {"H", "198.18.1.40", "02:00:00:00:01:28", 0, "unicast",
       R"(, "name": "evil\u001b]0;owned\u0007\rX \"q\"")"},
  };
  DevSim sim(SiteJson(devices));
  ASSERT_TRUE(sim.running());
  // Removes the expected line terminators and counts every byte below 0x20 or equal to 0x7f that
  // remains. Any such byte means device text reached the output raw.
  const auto rawControls = [](const std::string& out, const std::string& lineEnd) {
    std::string rest = out;
    for (std::size_t at; (at = rest.find(lineEnd)) != std::string::npos;) rest.erase(at, lineEnd.size());
    return std::count_if(rest.begin(), rest.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  };
  const CliResult table = RunCli("search --adapter 198.18.1.1 --delay short");
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(rawControls(table.out, "\n"), 0) << table.out;
  // In the table output, control bytes appear as \xNN escapes and the quotes stay as they are.
  EXPECT_NE(table.out.find("evil\\x1b]0;owned\\x07\\x0dX \"q\""), std::string::npos) << table.out;
  const CliResult csv = RunCli("search --adapter 198.18.1.1 --delay short --format csv");
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(rawControls(csv.out, "\r\n"), 0) << csv.out;
  // In CSV the name field is quoted and its inner quotes doubled, as CSV quoting requires, and the
  // control bytes are still escaped.
  EXPECT_NE(csv.out.find(",\"evil\\x1b]0;owned\\x07\\x0dX \"\"q\"\"\",198.18.1.40,"),
            std::string::npos)
      << csv.out;
}

TEST(SearchCliLab, RelaysByStreamAndByPage) {
  SCANVALE_REQUIRE_LAB();
  const std::vector<SiteDevice> devices = {
      {"P1", "198.19.7.10", "02:00:00:00:07:0A", -1, "unicast", "", "Pm"},
      {"P2", "198.19.7.11", "02:00:00:00:07:0B", -1, "unicast", "", "Pa"},
  };
  // Both P devices sit behind a TCP relay on sv1 and also on a relay page on sv2 that lists all
  // devices as a table.
  DevSim sim(SiteJson(devices, R"([{"kind": "tcp", "ip": "198.18.2.60", "link": 1}])",
                      R"([{"ip": "198.18.3.70", "link": 2, "page": "table", "devices": "all"}])"));
  ASSERT_TRUE(sim.running());
  // The grid's seven columns lead; a relay's answer carries the other fields, a page does not.
  const std::string kHeader =
      "Model,Project,Name,IP,Port,Netmask,MAC,Gateway,DNS,Dev,Note,IDPW,Vendor,Firmware\r\n";
  // Rows come out in model order, Pa before Pm, and the stream relay fills every field except
  // firmware.
  const CliResult tcp = RunCli("search --relay 198.18.2.60 --protocol tcp --format csv");
  EXPECT_EQ(tcp.status, 0);
  EXPECT_EQ(tcp.out, kHeader +
                         "Pa,IP-Cam,P2,198.19.7.11,80,255.255.255.0,02:00:00:00:07:0B,"
                         "198.19.7.11,198.18.0.53,0,n-P2,1,Vend,\r\n"
                         "Pm,IP-Cam,P1,198.19.7.10,80,255.255.255.0,02:00:00:00:07:0A,"
                         "198.19.7.10,198.18.0.53,0,n-P1,1,Vend,\r\n");
  const CliResult page = RunCli("search --relay 198.18.3.70 --protocol http --format csv");
  EXPECT_EQ(page.status, 0);
  // A page lists only the grid's first seven columns, so every later field is left empty.
  EXPECT_EQ(page.out, kHeader +
                          "Pa,IP-Cam,P2,198.19.7.11,80,255.255.255.0,02:00:00:00:07:0B,,,,,,,\r\n"
                          "Pm,IP-Cam,P1,198.19.7.10,80,255.255.255.0,02:00:00:00:07:0A,,,,,,,\r\n");
}

// The demo's site must stay a site the program finds whole: every device on a lab link by the
// broadcast search, and those behind the stream relay through it.
TEST(SearchCliLab, DemoSiteIsFoundWhole) {
  SCANVALE_REQUIRE_LAB();
  const std::string site = "tools/devsim/demo-site.json";
  // Computes the expected addresses straight from the site file with Python, independently of the
  // program. Both lists are sorted lexically, like CsvAddresses.
  const auto expected = [&](const char* which) {
    return Lines(RunCommand(
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(\"\\n\".join(sorted(" +
        std::string(which) + ")))' " + SCANVALE_SOURCE_DIR + "/" + site).out);
  };
  const auto direct = expected("x[\"ip\"] for x in d[\"devices\"] if x.get(\"link\") is not None");
  const auto behindTcpRelay = expected(
      "x[\"ip\"] for x in d[\"devices\"] for r in d[\"relays\"] if r[\"kind\"] == \"tcp\" and "
      "x[\"name\"] in r[\"devices\"]");
  // Minimum sizes guard against a demo file that is emptied or trimmed and would make the
  // comparison pass trivially.
  ASSERT_GE(direct.size(), 20u);
  ASSERT_GE(behindTcpRelay.size(), 2u);

  DevSim sim(SourceFile(site));
  ASSERT_TRUE(sim.running());
  const CliResult all = RunCli("search --adapter all --delay short --format csv");
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(CsvAddresses(all.out), direct);
  const CliResult tcp = RunCli("search --relay 198.18.3.200 --protocol tcp --format csv");
  EXPECT_EQ(tcp.status, 0);
  EXPECT_EQ(CsvAddresses(tcp.out), behindTcpRelay);
}

// Standard output and standard error apart.
struct CliOutput {
  int status = -1;
  std::string out;
  std::string err;
};

// Standard error goes to a unique temporary file that is closed, filled by the shell redirect,
// read back and removed. Failing to create the file returns a default result with status -1.
CliOutput RunCliApart(const std::string& args) {
  char path[] = "/tmp/scanvale-cli-err.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  const CliResult r = RunCommand(std::string(SCANVALE_BINARY_DIR) + "/src/cli/scanvale-cli " +
                                 args + " 2>" + path);
  std::ifstream in(path, std::ios::binary);
  CliOutput o{r.status, r.out,
              std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  std::remove(path);
  return o;
}

TEST(SearchCliLab, PartialResultsAreWarnedOnStandardError) {
  SCANVALE_REQUIRE_LAB();
  const std::vector<SiteDevice> devices = BehindTheRelay(420);
  DevSim sim(SiteJson(devices, R"([{"kind": "tcp", "ip": "198.18.1.62", "link": 0}])",
                      R"([{"ip": "198.18.3.71", "link": 2, "page": "raw", "status": 404,
                           "body": "<html><body>Not Found</body></html>"},
                          {"ip": "198.18.3.72", "link": 2, "page": "huge", "size": 2097152}])"));
  ASSERT_TRUE(sim.running());
  // One case per partial-result cause: a relay answer that filled the buffer, a page with a
  // non-success status, and a page cut at its size limit.
  const struct {
    const char* args;
    const char* warning;
  } cases[] = {
      {"--relay 198.18.1.62 --protocol tcp",
       "scanvale-cli search: warning: the relay's answer filled the 65536-byte buffer"},
      {"--relay 198.18.3.71 --protocol http",
       "scanvale-cli search: warning: the relay page 198.18.3.71 answered with HTTP status 404"},
      {"--relay 198.18.3.72 --protocol http",
       "scanvale-cli search: warning: the relay page 198.18.3.72 was cut at 1048576 bytes"},
  };
  for (const auto& c : cases) {
    const CliOutput r = RunCliApart(std::string("search ") + c.args + " --format csv");
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find("the list may be incomplete"), std::string::npos) << c.args;
    // A warning does not stop the listing: rfind at position 0 checks that standard output still
    // begins with the CSV header.
    EXPECT_EQ(r.out.rfind("Model,Project,Name,IP,", 0), 0u) << c.args;
  }
}

TEST(SearchCliLab, AQueryThatLeavesNowhereFailsWithTheSystemsReason) {
  SCANVALE_REQUIRE_LAB();
  // The same unroutable single-adapter run as in AQuerySentNowhereIsReported, now through the CLI.
  const CliOutput r = RunCliApart("search --adapter 0.0.0.0 --delay short");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Status 1 with empty standard output, and the message carries the system's own text for the
  // failed send.
  EXPECT_NE(r.err.find("the query could not be sent on any adapter: Network is unreachable"),
            std::string::npos)
      << r.err;
}

// The all-adapters default broadcasts a flag 0 query and would never ask the relay.
TEST(SearchCliLab, AUdpRelayIsAskedFromTheAdapterOfItsSubnet) {
  SCANVALE_REQUIRE_LAB();
  const std::vector<SiteDevice> devices = {
      {"Local", "198.18.2.20", "02:00:00:00:02:14", 1},
      {"Far", "198.19.9.20", "02:00:00:00:09:14", -1},
  };
  DevSim sim(SiteJson(devices, R"([{"kind": "udp", "ip": "198.18.2.50", "link": 1, "devices": ["Far"]}])"));
  ASSERT_TRUE(sim.running());
  // No --adapter is given; the companion must pick sv1's address because it shares the relay's
  // subnet.
  const CliOutput r = RunCliApart("search --relay 198.18.2.50 --delay short --format csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CsvAddresses(r.out), (std::vector<std::string>{"198.19.9.20"}));
  const std::string relayQuery = QueryWire(kFlagRelayQuery);
  bool asked = false;
  for (const auto& q : QueriesTo6666(sim)) {
    EXPECT_EQ(q.src.substr(0, q.src.find(':') + 1), "198.18.2.1:") << "sent from the relay's subnet";
    asked = asked || (q.dst == "198.18.2.50:6666" && q.bytes == relayQuery);
  }
  EXPECT_TRUE(asked);

  const CliOutput nowhere = RunCliApart("search --relay 203.0.113.7 --delay short");
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("--adapter"), std::string::npos) << nowhere.err;
}

TEST(SearchCliLab, ExitStatusForBadArgumentsAndUnusableAdapters) {
  SCANVALE_REQUIRE_LAB();
  // Status 0 for help. Status 2 for unusable arguments: an unknown delay, an adapter that is not
  // an address, or an unknown command.
  EXPECT_EQ(RunCli("search --help").status, 0);
  EXPECT_EQ(RunCli("search --delay forever").status, 2);
  EXPECT_EQ(RunCli("search --adapter eth0").status, 2);
  EXPECT_EQ(RunCli("frobnicate").status, 2);
  // A well-formed address that belongs to no local adapter gives status 1 and nothing on standard
  // output.
  const CliResult notLocal = RunCli("search --adapter 198.18.9.9 --delay short");
  EXPECT_EQ(notLocal.status, 1);
  EXPECT_EQ(notLocal.out, "") << "nothing on stdout when the adapter cannot be used";
  // A completed run that finds nothing still exits 0 and prints only the CSV header.
  const CliResult empty = RunCli("search --adapter 198.18.1.1 --delay short --format csv");
  EXPECT_EQ(empty.status, 0) << "a completed run without devices";
  EXPECT_EQ(empty.out,
            "Model,Project,Name,IP,Port,Netmask,MAC,Gateway,DNS,Dev,Note,IDPW,Vendor,Firmware\r\n");
}

}  // namespace
}  // namespace scanvale
