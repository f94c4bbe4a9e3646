// The relay host's device page fetched over the lab: the request as sent, the pages relay
// hosts serve (a table, "No available items", a redirect, an error page), and the pages no
// host should serve (one that never ends, 10 MiB, a megabyte-long line) within their bounds.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "discovery/discovery_hooks.h"
#include "discovery/relay_page.h"
#include "support/devsim.h"
#include "support/lab_guard.h"

namespace scanvale {
namespace {

using namespace std::chrono_literals;
using testing::DevSim;
using testing::DevSimRecord;

// Relay hosts each serve one kind of page. The five redirect hosts at the end point at the
// workstation's loopback or a link-local address, on the port LoopbackPage uses.
constexpr const char* kSite = R"json({
  "devices": [
    {"name": "lobby", "model": "VS-100", "proj": "IP-Cam", "ip": "198.18.1.10",
     "trigger_port": "80", "netmask": "255.255.255.0", "mac": "02:00:00:00:01:10", "link": 0},
    {"name": "rack", "model": "DVR-8", "proj": "DVR", "ip": "198.18.1.11",
     "trigger_port": "8080", "netmask": "255.255.255.0", "mac": "02:00:00:00:01:11", "link": 0}
  ],
  "relay_pages": [
    {"ip": "198.18.1.30", "link": 0, "devices": "all",
     "rows": [["NVR-4", "NVR", "short row", "198.18.1.12", "81"]]},
    {"ip": "198.18.1.31", "link": 0, "page": "none"},
    {"ip": "198.18.2.32", "link": 1, "page": "redirect",
     "redirect_to": "http://198.18.1.30/device.get?DeviceType=ALL"},
    {"ip": "198.18.1.33", "link": 0, "page": "hang", "devices": "all"},
    {"ip": "198.18.1.34", "link": 0, "page": "huge", "size": 10485760},
    {"ip": "198.18.1.35", "link": 0, "page": "longline", "cells": 60000},
    {"ip": "198.18.3.36", "link": 2, "page": "raw", "status": 404,
     "body": "<html><head><title>404</title></head>\r\n<body>\r\n<h1>Not Found</h1>\r\n<p>no such page</p>\r\n</body></html>\r\n"},
    {"ip": "198.18.1.37", "link": 0, "port": 8080, "devices": ["rack"]},
    {"ip": "198.18.2.38", "link": 1, "page": "redirect",
     "redirect_to": "http://127.0.0.1:18080/device.get?DeviceType=ALL"},
    {"ip": "198.18.2.39", "link": 1, "page": "redirect",
     "redirect_to": "http://localhost:18080/device.get?DeviceType=ALL"},
    {"ip": "198.18.2.40", "link": 1, "page": "redirect",
     "redirect_to": "http://0.0.0.0:18080/device.get?DeviceType=ALL"},
    {"ip": "198.18.2.41", "link": 1, "page": "redirect",
     "redirect_to": "http://169.254.18.80/device.get?DeviceType=ALL"},
    {"ip": "198.18.2.42", "link": 1, "page": "redirect",
     "redirect_to": "http://[::1]:18080/device.get?DeviceType=ALL"}
  ]})json";

// A web page on the workstation's own loopback, where only the workstation can reach it.
class LoopbackPage {
 public:
  // Matches the port in the redirect targets, so a redirect that was followed would reach this
  // page and raise requests().
  static constexpr int kPort = 18080;
  LoopbackPage() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // SO_REUSEADDR lets bind succeed even while an earlier run's socket on this port lingers.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // False if socket, bind or listen fails. In that case no serving thread starts and the
    // destructor's join is skipped.
    listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                 ::listen(fd_, 8) == 0;
    if (listening_) thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackPage() {
    // Serve checks stop_ between polls, so the join waits for at most one 50 ms poll plus a
    // connection being handled.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool listening() const { return listening_; }
  int requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // Counted at accept, before anything is read, so a connection that sends nothing still
      // counts.
      ++requests_;
      char request[2048];
      pollfd c{client, POLLIN, 0};
      // Reads once, up to 2048 bytes or 2 s, and never parses the request: every connection gets
      // the same page.
      if (::poll(&c, 1, 2000) > 0) [[maybe_unused]] auto n = ::recv(client, request, sizeof request, 0);
      // The one device row puts "workstation only" in the cell that the direct-fetch check below
      // expects as the name.
      const std::string body =
          "<html><body><table>\r\n<tr><td>Model</td></tr>\r\n"
          "<tr><td>Secret</td><td>IP-Cam</td><td>workstation only</td></tr>\r\n"
          "</table></body></html>\r\n";
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " +
                                std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
      // MSG_NOSIGNAL keeps a client that already closed from raising SIGPIPE in the test process.
      [[maybe_unused]] auto sent = ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int fd_ = -1;
  bool listening_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// Collects each parsed device's name as text, in table order.
std::vector<std::string> Names(const DeviceTable& table) {
  std::vector<std::string> names;
  for (const auto& r : table.m_DeviceList) names.emplace_back(FieldText(r.name));
  return names;
}

class RelayPageLab : public ::testing::Test {
 protected:
  // Created whether or not the lab is present; SetUp then applies the lab requirement to each
  // test.
  static void SetUpTestSuite() { sim_ = new DevSim(kSite); }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  void SetUp() override {
    SCANVALE_REQUIRE_LAB();
    ASSERT_TRUE(sim_->running());
  }
  static DevSim* sim_;
};
DevSim* RelayPageLab::sim_ = nullptr;

TEST_F(RelayPageLab, TheTablePageListsItsDevicesInRowOrder) {
  DeviceTable table;
  EXPECT_EQ(RunHttpRelaySearch("198.18.1.30", "ALL", table), 0);
  // The relay lists both site devices and then its own extra row. That short row has no netmask or
  // MAC, so those cells stay empty.
  EXPECT_EQ(Names(table), (std::vector<std::string>{"lobby", "rack", "short row"}));
  ASSERT_EQ(table.grid.DeviceRowCount(), 3);
  // Row(2) is the second device and Cell(kColMac, 3) is the short row, so device rows are counted
  // from 1 here.
  EXPECT_EQ(table.grid.Row(2), (GridRow{"DVR-8", "DVR", "rack", "198.18.1.11", "8080",
                                        "255.255.255.0", "02:00:00:00:01:11", ""}));
  EXPECT_EQ(table.grid.Cell(kColMac, 3), "");
  EXPECT_EQ(FieldText(table.m_DeviceList.back().netmask), "");

  // The request is the GET a browser sends, with the filter as the device type.
  const auto requests = sim_->WaitForRecords(1, 2s, [](const DevSimRecord& r) {
    return r.proto == "http" && r.dst == "198.18.1.30:80";
  });
  ASSERT_FALSE(requests.empty());
  // Only the request line is compared, meaning everything before the first CRLF.
  EXPECT_EQ(requests.back().bytes.substr(0, requests.back().bytes.find("\r\n")),
            "GET /device.get?DeviceType=ALL HTTP/1.1");
  EXPECT_NE(requests.back().bytes.find("\r\nHost: 198.18.1.30\r\n"), std::string::npos);
}

TEST_F(RelayPageLab, FilterAndPortAreTheRelayBoxesText) {
  DeviceTable table;
  EXPECT_EQ(RunHttpRelaySearch("198.18.1.30", "DVR", table), 0);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"rack", "short row"}));
  DeviceTable onPort;
  // The port comes inside the relay text as "ip:port".
  EXPECT_EQ(RunHttpRelaySearch("198.18.1.37:8080", "ALL", onPort), 0);
  EXPECT_EQ(Names(onPort), (std::vector<std::string>{"rack"}));
}

TEST_F(RelayPageLab, NoItemsErrorPagesAndUnreachableHostsAddNoDevice) {
  const struct {
    const char* relay;
    int result;
    long status;
  } cases[] = {{"198.18.1.31", 0, 200}, {"198.18.3.36", 0, 404}, {"198.18.1.77", -1, 0}};
  for (const auto& c : cases) {
    DeviceTable table;
    RelayPageOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunHttpRelaySearch(c.relay, "ALL", table, {}, &outcome), c.result) << c.relay;
    // Each case, including the unreachable host, must end within 21 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 21s) << c.relay;
    EXPECT_TRUE(table.m_DeviceList.empty()) << c.relay;
    EXPECT_EQ(table.grid.DeviceRowCount(), 0) << c.relay;
    EXPECT_EQ(outcome.httpStatus, c.status) << c.relay;
    EXPECT_EQ(outcome.complete, c.result == 0) << c.relay;
  }
}

TEST_F(RelayPageLab, RedirectsAreFollowed) {
  DeviceTable table;
  RelayPageOutcome outcome;
  EXPECT_EQ(RunHttpRelaySearch("198.18.2.32", "ALL", table, {}, &outcome), 0);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"lobby", "rack", "short row"}));
  EXPECT_EQ(outcome.httpStatus, 200);
  EXPECT_FALSE(outcome.redirectRefused);
}

// A relay on the network must not make the program read what only the workstation reaches:
// its loopback (by address, by name, through 0.0.0.0, over IPv6) or a link-local address.
TEST_F(RelayPageLab, RedirectsToTheWorkstationItselfAreRefused) {
  // Holds the workstation's port so that any redirect which got through would show up in
  // requests().
  LoopbackPage local;
  ASSERT_TRUE(local.listening());
  for (const char* relay : {"198.18.2.38", "198.18.2.39", "198.18.2.40", "198.18.2.41", "198.18.2.42"}) {
    DeviceTable table;
    RelayPageOutcome outcome;
    EXPECT_EQ(RunHttpRelaySearch(relay, "ALL", table, {}, &outcome), -1) << relay;
    EXPECT_TRUE(outcome.redirectRefused) << relay;
    // The status stays 302, the one the refused redirect itself returned.
    EXPECT_EQ(outcome.httpStatus, 302) << relay;
    EXPECT_TRUE(table.m_DeviceList.empty()) << relay;
  }
  // None of the five redirects reached the loopback page.
  EXPECT_EQ(local.requests(), 0);

  // The user may still name a relay on this workstation.
  DeviceTable own;
  // The same loopback page, named directly, is fetched and parsed.
  EXPECT_EQ(RunHttpRelaySearch("127.0.0.1:18080", "ALL", own), 0);
  EXPECT_EQ(Names(own), (std::vector<std::string>{"workstation only"}));
}

TEST_F(RelayPageLab, APageThatNeverEndsIsCutAfterTwentySeconds) {
  DeviceTable table;
  const auto start = std::chrono::steady_clock::now();
  // -1 marks the cut, yet the rows that arrived before it are still parsed.
  EXPECT_EQ(RunHttpRelaySearch("198.18.1.33", "ALL", table), -1);
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_GE(spent, 19s);
  EXPECT_LT(spent, 23s);
  // What came is read as it stands: the first row whole, the last one broken off after its
  // address, so that device has neither port nor MAC.
  EXPECT_EQ(Names(table), (std::vector<std::string>{"lobby", "rack"}));
  EXPECT_EQ(FieldText(table.m_DeviceList.front().mac), "02:00:00:00:01:10");
  EXPECT_EQ(FieldText(table.m_DeviceList.back().ip), "198.18.1.11");
  EXPECT_EQ(FieldText(table.m_DeviceList.back().trigger_port), "");
  EXPECT_EQ(FieldText(table.m_DeviceList.back().mac), "");
}

TEST_F(RelayPageLab, TheFetchEndsEarlyWhenCancelled) {
  std::atomic<bool> cancelled{false};
  DeviceTable table;
  const auto start = std::chrono::steady_clock::now();
  std::thread canceller([&] {
    std::this_thread::sleep_for(500ms);
    // Set from another thread after 500 ms; the fetch must then return well before the 20 s cut.
    cancelled = true;
  });
  FetchRelayPageInto(table, {"198.18.1.33", RelayPagePath("ALL")}, cancelled);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(table.m_DeviceList.empty());
}

TEST_F(RelayPageLab, HugePagesAreKeptToOneMebibyte) {
  std::vector<std::string> lines;
  RelayPageOutcome outcome;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(GetRelayPage("198.18.1.34", RelayPagePath("ALL"), lines, {}, &outcome), 0);
  EXPECT_TRUE(outcome.cut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  std::size_t bytes = 0;
  // Each line gets 2 bytes for the line break it was split on.
  for (const auto& line : lines) bytes += line.size() + 2;
  EXPECT_LE(bytes, kRelayPageMaxBytes + 2);  // the last line has no line break of its own
  // At most 200 bytes below the limit, so the cut happens close to kRelayPageMaxBytes.
  EXPECT_GT(bytes, kRelayPageMaxBytes - 200);

  DeviceTable table;
  // GetRelayPage only fetches, so CleanHtml and then PhaseItem are run by hand here.
  CleanHtml(lines);
  const std::size_t rowLines = lines.size() - 1;  // the header is not a device
  PhaseItem(lines, table);
  // Every whole row of the first mebibyte is a device; the last one may be cut mid-row.
  EXPECT_GE(table.m_DeviceList.size(), rowLines - 1);
  EXPECT_LE(table.m_DeviceList.size(), rowLines);
  EXPECT_EQ(FieldText(table.m_DeviceList.front().model), "Huge");

  DeviceTable longLine;
  // A single very long line must still be parsed and return 0.
  EXPECT_EQ(RunHttpRelaySearch("198.18.1.35", "ALL", longLine), 0);
  EXPECT_EQ(Names(longLine), (std::vector<std::string>{"0000002", "after"}));
}

}  // namespace
}  // namespace scanvale
