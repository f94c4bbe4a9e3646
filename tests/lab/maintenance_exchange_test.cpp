// The HTTP exchange against simulated devices: what the devices received byte for byte, the
// Digest login against the device's own check, and how each way a device can fail ends an
// exchange (refusing, silent, hanging up, closing at once, streaming without end), and how
// quickly jobs end when the window that wants their results goes.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/coordinator.h"
#include "maintenance/digest_auth.h"
#include "maintenance/command_run.h"
#include "maintenance/fw_version_command.h"
#include "maintenance/http_exchange.h"
#include "maintenance/http_request.h"
#include "maintenance/kest_jobs.h"
#include "maintenance/kest_thread.h"
#include "protocol/diag_log.h"
#include "protocol/socket.h"
#include "support/devsim.h"
#include "support/dispatcher.h"
#include "support/lab_guard.h"

namespace scanvale {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::DevSim;
using testing::DevSimRecord;

// One site for the whole suite: starting the simulator once keeps the suite fast.
constexpr const char* kSite = R"({
  "devices": [
    {"name": "Cam", "model": "IPC-2210", "proj": "IP-Cam", "ip": "198.18.1.20",
     "trigger_port": "80", "mac": "00:1A:2B:00:00:20", "link": 0,
     "credentials": {"id": "admin", "password": "8629"},
     "web": {"firmware": "V2.1.7", "build_date": "Sep 30 2011"}},
    {"name": "Refuser", "proj": "IP-Cam", "ip": "198.18.1.21", "trigger_port": "80",
     "mac": "00:1A:2B:00:00:21", "link": 0, "web": {"mode": "refuse"}},
    {"name": "Silent", "proj": "IP-Cam", "ip": "198.18.1.22", "trigger_port": "80",
     "mac": "00:1A:2B:00:00:22", "link": 0, "web": {"mode": "silent"}},
    {"name": "Hangup", "proj": "IP-Cam", "ip": "198.18.1.23", "trigger_port": "80",
     "mac": "00:1A:2B:00:00:23", "link": 0, "web": {"mode": "hangup"}},
    {"name": "Stream", "proj": "IP-Cam", "ip": "198.18.1.24", "trigger_port": "80",
     "mac": "00:1A:2B:00:00:24", "link": 0, "web": {"mode": "stream"}},
    {"name": "Recorder", "model": "DVR-8", "proj": "DVR", "ip": "198.18.2.25",
     "trigger_port": "8080", "mac": "00:1A:2B:00:00:25", "link": 1,
     "credentials": {"id": "admin", "password": "8629"}, "web": {"thread_id": "7"}},
    {"name": "Closer", "proj": "IP-Cam", "ip": "198.18.1.27", "trigger_port": "80",
     "mac": "00:1A:2B:00:00:27", "link": 0, "web": {"mode": "close"}}
  ]
})";

class MaintenanceExchange : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SetUpTestSuite creates the simulator only inside the lab. Outside it, sim_ stays null, and
    // the delete in TearDownTestSuite is then a no-op.
    if (::scanvale::testing::InsideLab()) sim_ = new DevSim(kSite);
  }
  static void TearDownTestSuite() {
    delete sim_;
    // Resetting to null keeps a later run of the suite in the same process from seeing a freed
    // pointer.
    sim_ = nullptr;
  }
  void SetUp() override {
    SCANVALE_REQUIRE_LAB();
    // This checks both that the suite created the simulator and that it is still running, before
    // any exchange starts.
    ASSERT_TRUE(sim_ && sim_->running());
  }

  // The requests the device at `dst` ("ip:port") received, in arrival order.
  static std::vector<std::string> ReceivedBy(const std::string& dst, std::size_t atLeast = 1) {
    std::vector<std::string> out;
    // WaitForRecords waits up to 3 s for at least `atLeast` matching records. The filter keeps
    // only HTTP traffic addressed to `dst`. Requests that earlier tests sent to the same device
    // stay in the list, which is why most callers compare the last entries rather than the first.
    for (const DevSimRecord& r : sim_->WaitForRecords(atLeast, 3s, [&](const DevSimRecord& r) {
           return r.proto == "http" && r.dst == dst;
         }))
      out.push_back(r.bytes);
    return out;
  }

  // Shared by every test of the suite. It is owned from SetUpTestSuite to TearDownTestSuite.
  static DevSim* sim_;
};

DevSim* MaintenanceExchange::sim_ = nullptr;

std::size_t CountLogLines(const std::string& needle) {
  // The needle is matched as a substring, so it also counts longer lines that contain it. Callers
  // clear the log first so that lines from earlier tests are not counted.
  const auto lines = DiagLog::Recent();
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(needle) != std::string::npos;
  }));
}

// Threads of this process. A sanitizer runtime starts a helper thread of its own with the
// first thread the process makes, so a warm-up thread comes first.
int ThreadCount() {
  // The static initializer runs the warm-up thread once, on the first call. Two counts that a test
  // compares then differ only by threads that the code under test left behind.
  static const bool warmed = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmed;
  int n = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
    closedir(dir);
  }
  return n;
}

// Each request builder is checked against the bytes the simulator recorded. Set A goes through
// CreateLink, set B through CreateLinkAPI, and set C goes to the recorder on its non-default port.
TEST_F(MaintenanceExchange, DevicesReceiveEachHeaderSetByteForByte) {
  const std::string auth = MakeBasicAuth("admin", "8629");
  const std::string a = MakeRequestSetA(
      MakeGetLine("/cgi-bin/admin/param.cgi?action=list&group=Properties.Firmware.Version"),
      "198.18.1.20", auth);
  tLinkContext link;
  EXPECT_EQ(CreateLink(link, "198.18.1.20", "80", a), 1);  // "200 OK"
  EXPECT_NE(link.m_Reply.find("root.Properties.Firmware.Version=V2.1.7\r\n"), std::string::npos);

  const std::string b = MakeRequestSetB(MakeGetLine("/cgi-bin/admin/restart.cgi"), "198.18.1.20", auth);
  tLinkContext api;
  EXPECT_EQ(CreateLinkAPI(api, "198.18.1.20", "80", b), 1);

  const std::string c = MakeRequestSetC(MakeGetLine("/auth/login"), "198.18.2.25");
  tLinkContext digest;
  // The result is ignored on purpose; this request is only here so its recorded bytes can be
  // compared.
  CreateLink(digest, "198.18.2.25", "8080", c);

  // Waits for two records because the camera was sent two requests, then requires exactly two.
  const auto cam = ReceivedBy("198.18.1.20:80", 2);
  ASSERT_EQ(cam.size(), 2u);
  EXPECT_EQ(cam[0], a);
  EXPECT_EQ(cam[1], b);
  const auto recorder = ReceivedBy("198.18.2.25:8080");
  ASSERT_EQ(recorder.size(), 1u);
  EXPECT_EQ(recorder[0], c);  // "Host:" carries the address alone, not ":8080"
}

TEST_F(MaintenanceExchange, UploadBodyIsStreamedInChunksAndArrivesWhole) {
  char path[] = "/tmp/scanvale_fw_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string firmware;
  // The multiplier 31 is odd, so (i * 31) & 0xff runs through all 256 byte values in each block of
  // 256. A dropped, reordered or text-converted chunk would therefore change the bytes compared
  // below.
  for (int i = 0; i < 200000; ++i) firmware.push_back(static_cast<char>((i * 31) & 0xff));
  std::ofstream(path, std::ios::binary) << firmware;

  // Size() is read only after all three segments are added. Content-Length therefore covers both
  // boundary strings as well as the file.
  SegmentedBody body;
  body.AddBytes("--B\r\n");
  ASSERT_EQ(body.AddFile(path), 0);
  body.AddBytes("\r\n--B--\r\n");
  const std::string request = "POST /cgi-bin/admin/firmwareupgrade.cgi?filename=fw.bin HTTP/1.1\r\n"
                              "Host: 198.18.1.20\r\nContent-Length: " +
                              std::to_string(body.Size()) + "\r\nAuthorization: Basic " +
                              MakeBasicAuth("admin", "8629") + "\r\n\r\n";
  std::vector<int> steps;
  // steps records every value passed to the callback, so the test checks both how often it was
  // called and with what value.
  tUploadProgress progress{true, 3, [&steps](int step) { steps.push_back(step); }};
  tLinkContext link;
  link.m_Command = "POST";
  EXPECT_EQ(CreateUploadLink(link, "198.18.1.20", "80", request, &body, progress), 1);
  // The file is removed after the upload returns, whatever the result was.
  std::remove(path);

  const auto cam = ReceivedBy("198.18.1.20:80");
  ASSERT_FALSE(cam.empty());
  // back() is used because the camera already received requests earlier in the suite.
  EXPECT_EQ(cam.back(), request + "--B\r\n" + firmware + "\r\n--B--\r\n");
  EXPECT_EQ(steps, std::vector<int>{20});  // the last chunk adds 60, shared by three devices
}

TEST_F(MaintenanceExchange, AnUploadWhoseFileShrinksFailsWithoutItsTail) {
  char path[] = "/tmp/scanvale_fw_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path, std::ios::binary) << std::string(300000, 's');
  SegmentedBody body;
  body.AddBytes("--B\r\n");
  ASSERT_EQ(body.AddFile(path), 0);
  body.AddBytes("\r\n--B--\r\n");
  // Content-Length still announces the full 300000 file bytes. The upload must return 0, report no
  // progress step, and log "BODY READ ERROR".
  ASSERT_EQ(truncate(path, 1000), 0);  // after its size went into Content-Length
  const std::string request = "POST /cgi-bin/admin/firmwareupgrade.cgi?filename=fw.bin HTTP/1.1\r\n"
                              "Host: 198.18.1.20\r\nContent-Length: " +
                              std::to_string(body.Size()) + "\r\n\r\n";
  std::vector<int> steps;
  tUploadProgress progress{false, 1, [&steps](int step) { steps.push_back(step); }};
  tLinkContext link;
  link.m_Command = "POST";
  // Cleared so that the log search below sees only this upload's lines.
  DiagLog::ClearRecent();
  EXPECT_EQ(CreateUploadLink(link, "198.18.1.20", "80", request, &body, progress), 0);
  std::remove(path);
  EXPECT_TRUE(steps.empty());
  const std::vector<std::string> lines = DiagLog::Recent();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "BODY READ ERROR"), lines.end());
  const auto cam = ReceivedBy("198.18.1.20:80");
  ASSERT_FALSE(cam.empty());
  // The recorded bytes stop after the 1000 bytes the file still has. The closing boundary is never
  // sent once reading the file fails.
  EXPECT_EQ(cam.back(), request + "--B\r\n" + std::string(1000, 's'));
}

TEST_F(MaintenanceExchange, BasicCredentialsTheDeviceRefuses) {
  tLinkContext link;
  const std::string request = MakeRequestSetA(MakeGetLine("/cgi-bin/admin/restart.cgi"),
                                              "198.18.1.20", MakeBasicAuth("admin", "wrong"));
  // The same link is reused for both calls, so m_Reply holds only the latest reply.
  EXPECT_EQ(CreateLink(link, "198.18.1.20", "80", request), 0);
  EXPECT_NE(link.m_Reply.find("401 Unauthorized"), std::string::npos);
  const std::string empty = MakeRequestSetA(MakeGetLine("/cgi-bin/admin/restart.cgi"),
                                            "198.18.1.20", MakeBasicAuth("", ""));
  EXPECT_EQ(CreateLink(link, "198.18.1.20", "80", empty), 0);
  // "nauthorized" matches both "Unauthorized" and "unauthorized".
  EXPECT_NE(link.m_Reply.find("nauthorized"), std::string::npos);
}

TEST_F(MaintenanceExchange, DigestLoginAndRebootPassTheDevicesOwnCheck) {
  const std::string ip = "198.18.2.25";
  tLinkContext link;
  // The unauthenticated login gets a Digest challenge whose fields ParseDigestChallenge fills in.
  CreateLink(link, ip, "8080", MakeRequestSetC(MakeGetLine("/auth/login"), ip));
  ASSERT_NE(link.m_Reply.find("Digest"), std::string::npos);
  tDigestChallenge challenge;
  ASSERT_EQ(ParseDigestChallenge(link.m_Reply, challenge), 0);

  // A wrong password is refused by the device's own computation.
  CreateLink(link, ip, "8080",
             MakeRequestSetC(MakeGetLine("/auth/login"), ip,
                             MakeDigestResponse(challenge, "admin", "nope", "GET", "/auth/login", 1)));
  EXPECT_NE(link.m_Reply.find("nauthorized"), std::string::npos);
  // A fresh challenge is fetched after the refusal, so the correct response is computed from the
  // nonce the device issued last.
  CreateLink(link, ip, "8080", MakeRequestSetC(MakeGetLine("/auth/login"), ip));
  ASSERT_EQ(ParseDigestChallenge(link.m_Reply, challenge), 0);

  const std::string r2 = MakeRequestSetC(
      MakeGetLine("/auth/login"), ip,
      MakeDigestResponse(challenge, "admin", "8629", "GET", "/auth/login", 1));
  CreateLink(link, ip, "8080", r2);
  // The recorder's thread_id in kSite shows up here as ID=[7] and is repeated below as
  // THREAD_ID=7.
  ASSERT_NE(link.m_Reply.find("ID=[7]"), std::string::npos) << link.m_Reply;

  const std::string target = "/auth/config.set?REBOOT&THREAD_ID=7";
  CreateLink(link, ip, "8080", MakeRequestSetC(MakeGetLine(target), ip));
  ASSERT_NE(link.m_Reply.find("nauthorized"), std::string::npos);
  const std::string firstNonce = challenge.nonce;
  // Only the nonce field is replaced. The other fields of the login challenge are reused for the
  // reboot response.
  ASSERT_EQ(ParseDigestNonce(link.m_Reply, challenge.nonce), 0);
  EXPECT_NE(challenge.nonce, firstNonce);  // config.set asks with a nonce of its own

  const std::string r4 = MakeRequestSetC(
      MakeGetLine(target), ip, MakeDigestResponse(challenge, "admin", "8629", "GET", target, 2));
  CreateLink(link, ip, "8080", r4);
  EXPECT_NE(link.m_Reply.find("200 OK"), std::string::npos) << link.m_Reply;

  // r2 is third from the end because the unauthenticated reboot request and r4 were sent after it.
  const auto received = ReceivedBy(ip + ":8080", 7);
  ASSERT_GE(received.size(), 3u);
  EXPECT_EQ(received[received.size() - 3], r2);
  EXPECT_EQ(received.back(), r4);
  EXPECT_NE(r2.find(",nc=00000001,"), std::string::npos);
  EXPECT_NE(r4.find(",nc=00000002,"), std::string::npos);
}

// Every failure mode at once, each on its own thread, so the suite waits for the slowest
// (about 5.5 s) instead of their sum.
TEST_F(MaintenanceExchange, EveryWayADeviceFailsEndsTheExchangeWithinItsBounds) {
  struct Outcome {
    // The code stays -1 until the exchange returns, and took measures the exchange call alone.
    std::int32_t code = -1;
    std::string reply;
    std::chrono::milliseconds took{};
  };
  auto run = [](auto exchange, std::string command = {}) {
    // std::launch::async starts every exchange on its own thread at once. The stale m_Reply lets
    // each failure path be checked for clearing it. command sets m_Command, which the POST cases
    // rely on.
    return std::async(std::launch::async, [exchange, command] {
      tLinkContext link;
      link.m_Command = command;
      link.m_Reply = "stale OK from an earlier request";
      const auto start = Clock::now();
      Outcome o;
      o.code = exchange(link);
      o.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      o.reply = link.m_Reply;
      return o;
    });
  };
  auto get = [](const char* ip, const char* target) {
    return MakeRequestSetA(MakeGetLine(target), ip, MakeBasicAuth("admin", "8629"));
  };
  auto post = [](const char* ip) {
    return std::string("POST /cgi-bin/upload.cgi HTTP/1.1\r\nHost: ") + ip +
           "\r\nContent-Length: 4\r\n\r\nDATA";
  };

  // A loopback listener whose accept queue is full drops every further handshake: a device
  // that never answers the connection attempt.
  Socket listener(socket(AF_INET, SOCK_STREAM, 0));
  // sin_port is left at 0, so the kernel picks a free port. getsockname below reads that port
  // back.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  // With backlog 0 and nothing ever calling accept, the three fillers take whatever queue slots
  // the kernel grants. After that, the next handshake gets no answer.
  ASSERT_EQ(listen(listener.fd(), 0), 0);
  socklen_t size = sizeof local;
  getsockname(listener.fd(), reinterpret_cast<sockaddr*>(&local), &size);
  const std::string blackPort = std::to_string(ntohs(local.sin_port));
  std::vector<Socket> fillers;
  for (int i = 0; i < 3; ++i) {
    fillers.push_back(OpenTcpSocket(IPPROTO_TCP));
    int error = 0;
    // The result is not checked. The fillers only have to occupy the queue, and they stay open in
    // `fillers` until the test ends.
    ConnectWithin(fillers.back(), htonl(INADDR_LOOPBACK), ntohs(local.sin_port), 300ms, error);
  }

  // Cleared before any exchange starts, so the log counts below see only these exchanges.
  DiagLog::ClearRecent();
  auto refused = run([&](tLinkContext& l) { return CreateLink(l, "198.18.1.21", "80", get("198.18.1.21", "/cgi-bin/admin/restart.cgi")); });
  auto refusedApi = run([&](tLinkContext& l) { return CreateLinkAPI(l, "198.18.1.21", "80", get("198.18.1.21", "/x")); });
  auto silent = run([&](tLinkContext& l) { return CreateLink(l, "198.18.1.22", "80", get("198.18.1.22", "/cgi-bin/admin/restart.cgi")); });
  auto silentDefaultTest = run([&](tLinkContext& l) {
    return CreateLinkAPI(l, "198.18.1.22", "80", get("198.18.1.22", "/cgi-bin/kesttest/default_test.cgi"));
  });
  auto silentPost = run([&](tLinkContext& l) { return CreateLink(l, "198.18.1.22", "80", post("198.18.1.22")); }, "POST");
  auto hangupPost = run([&](tLinkContext& l) { return CreateLink(l, "198.18.1.23", "80", post("198.18.1.23")); }, "POST");
  auto hangupGet = run([&](tLinkContext& l) { return CreateLink(l, "198.18.1.23", "80", get("198.18.1.23", "/cgi-bin/admin/restart.cgi")); });
  auto closer = run([&](tLinkContext& l) { return CreateLink(l, "198.18.1.27", "80", get("198.18.1.27", "/cgi-bin/admin/restart.cgi")); });
  auto stream = run([&](tLinkContext& l) { return CreateLink(l, "198.18.1.24", "80", get("198.18.1.24", "/cgi-bin/admin/param.cgi")); });
  auto black = run([&](tLinkContext& l) { return CreateLink(l, "127.0.0.1", blackPort, get("127.0.0.1", "/")); });
  auto badAddress = run([&](tLinkContext& l) { return CreateLink(l, "", "80", get("", "/")); });

  const Outcome r = refused.get();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.reply, "");  // never the earlier request's reply
  EXPECT_GE(r.took, 500ms);  // six attempts at once, then the pause
  EXPECT_LT(r.took, 1500ms);
  // Six result lines and six socket lines for this address, one pair per attempt of the refused
  // exchange.
  EXPECT_EQ(CountLogLines("Ip[198.18.1.21] CreateLink result = 0"), 6u);
  EXPECT_EQ(CountLogLines("Ip[198.18.1.21:80] Socket:"), 6u);

  const Outcome ra = refusedApi.get();
  EXPECT_EQ(ra.code, 0);
  EXPECT_EQ(ra.reply, "");
  EXPECT_LT(ra.took, 300ms);  // one attempt, no pause

  const Outcome s = silent.get();
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(s.reply, "");
  EXPECT_GE(s.took, 5400ms);  // the eleventh silent half second ends it
  EXPECT_LT(s.took, 7000ms);

  const Outcome sd = silentDefaultTest.get();
  EXPECT_EQ(sd.code, 0);
  EXPECT_GE(sd.took, 450ms);  // "default_test": the first silent half second ends it
  EXPECT_LT(sd.took, 1500ms);

  EXPECT_EQ(silentPost.get().code, 0);  // a POST that only timed out failed
  const Outcome hp = hangupPost.get();
  EXPECT_EQ(hp.code, 1);  // the device took the body and hung up: success
  EXPECT_EQ(hp.reply, "");
  EXPECT_LT(hp.took, 2s);
  EXPECT_EQ(hangupGet.get().code, 0);  // the same without "POST" is no success

  const Outcome c = closer.get();
  EXPECT_EQ(c.code, 0);
  EXPECT_EQ(c.reply, "");

  const Outcome st = stream.get();
  // The streaming device never stops sending, so only kReplyCap ends the read. The status line
  // must still be at the start of what was kept.
  EXPECT_EQ(st.reply.size(), kReplyCap);  // capped, then the exchange ends
  EXPECT_EQ(st.reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_LT(st.took, 5s);

  const Outcome b = black.get();
  EXPECT_EQ(b.code, 0);
  EXPECT_GE(b.took, 4900ms);  // the handshake gets what is left of 5 s, not minutes
  EXPECT_LT(b.took, 6500ms);
  // Exactly one connect-timeout line is logged for the loopback address.
  EXPECT_EQ(CountLogLines("Ip[127.0.0.1] connect timeout."), 1u);

  const Outcome bad = badAddress.get();
  EXPECT_EQ(bad.code, 0);
  EXPECT_EQ(bad.reply, "");
  // An empty address must fail within 100 ms.
  EXPECT_LT(bad.took, 100ms);
}

TEST_F(MaintenanceExchange, CoordinatorAndJobsAllEndAndLeaveNoThread) {
  // The count is taken before the dispatcher and the coordinator set exist.
  const int before = ThreadCount();
  QueueDispatcher window;
  std::vector<tJobOutcome> outcomes;
  bool restored = false;
  {
    // Scoped in a block so that its destructor has run before outcomes and the thread count are
    // checked.
    CoordinatorSet coordinators;
    coordinators.Start(
        [&window, &outcomes] {
          // Only the first address serves the firmware page. The refusing, closing and streaming
          // devices must all end as "unknown".
          const char* ips[] = {"198.18.1.20", "198.18.1.21", "198.18.1.27", "198.18.1.24"};
          std::vector<std::unique_ptr<CKestThread_this>> jobs;
          for (int row = 0; row < 4; ++row)
            jobs.push_back(std::make_unique<CKestThread_this>(
                tJobTarget{row + 1, ips[row], "80", "", "admin", "8629"}, JobKind::kGetFWVer,
                [](CKestThread_this& job) {
                  job.Exchange(job.RequestA(MakeGetLine(
                      "/cgi-bin/admin/param.cgi?action=list&group=Properties.Firmware.Version")));
                  // Any reply lacking the version string gives "unknown", including an empty
                  // reply.
                  job.m_Result = job.ReplyHas("V2.1.7") ? "V2.1.7" : "unknown";
                }));
          CollectJobs(jobs, window, [&outcomes](const tJobOutcome& o) { outcomes.push_back(o); });
        },
        &window, [&restored] { restored = true; });
    const auto deadline = Clock::now() + 15s;
    while (!restored && Clock::now() < deadline) window.RunPending(50ms);
    EXPECT_TRUE(restored);
  }
  ASSERT_EQ(outcomes.size(), 4u);
  // Jobs finish in any order, so outcomes are sorted by row before they are compared.
  std::sort(outcomes.begin(), outcomes.end(),
            [](const tJobOutcome& a, const tJobOutcome& b) { return a.row < b.row; });
  EXPECT_EQ(outcomes[0].result, "V2.1.7");
  EXPECT_EQ(outcomes[1].result, "unknown");
  EXPECT_EQ(outcomes[2].result, "unknown");
  EXPECT_EQ(outcomes[3].result, "unknown");
  EXPECT_EQ(ThreadCount(), before);
}

TEST_F(MaintenanceExchange, AWindowThatGoesEndsItsJobsOnSilentDevicesAtOnce) {
  const int before = ThreadCount();
  // `since` excludes records from earlier tests that also sent requests to the silent device.
  const double since = ::scanvale::testing::SteadySeconds();
  QueueDispatcher window;
  std::vector<tJobOutcome> outcomes;
  auto coordinators = std::make_unique<CoordinatorSet>();
  tCommandRun run;
  run.user = "admin";
  run.password = "8629";
  run.dispatcher = &window;
  run.deliver = [&outcomes](const tJobOutcome& o) { outcomes.push_back(o); };
  // The set's Cancel() handle is stored in run before Start copies run into the job lambda.
  run.cancel = coordinators->Cancel();
  std::vector<tGridTarget> targets;
  for (int row = 1; row <= 3; ++row) targets.push_back({row, row, "198.18.1.22", "80", "", ""});
  // targets and run are captured by value. The restore callback does nothing here.
  coordinators->Start([targets, run] { RunGetFWVer(targets, run); }, &window, [] {});
  // Every job is inside its silent receive phase, which would last 5.5 s.
  EXPECT_EQ(sim_->WaitForRecords(3, 3s, [since](const DevSimRecord& r) {
                  return r.proto == "http" && r.dst == "198.18.1.22:80" && r.t >= since;
                }).size(),
            3u);
  // The extra 300 ms makes the 500 ms bound below measure cancellation, not a job that had not yet
  // reached its wait.
  std::this_thread::sleep_for(300ms);
  const auto start = Clock::now();
  coordinators.reset();
  EXPECT_LT(Clock::now() - start, 500ms);
  // Runs anything the jobs posted to the window; outcomes must still be empty afterwards.
  window.RunPending();
  EXPECT_TRUE(outcomes.empty());  // the results are dropped, none is half-written
  EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
}  // namespace scanvale
