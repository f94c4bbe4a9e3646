// Send-and-listen of one set-network package over a scripted channel: the reply words, the
// device they must name, the two listening modes and their bounds.
#include <gtest/gtest.h>

#include <chrono>

#include "support/fake_control_channel.h"
#include "netconfig/set_network_exchange.h"

namespace scanvale {
namespace {

using testing::FakeControlChannel;
using testing::QuickTiming;
using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

// kDevice is the device every reply below must name. A refusal counts only when its address and
// its MAC both stand in the same package as the refusal word.
const ReplyMatch kDevice{"10.0.0.1", "00:11:22:33:44:55"};

TEST(NetconfigReply, Classification) {
  const struct {
    const char* what;
    std::string decoded;
    SetNetworkOutcome expect;
  } cases[] = {
      {"credentials refused", "ErrorIDPW,10.0.0.1,00:11:22:33:44:55",
       SetNetworkOutcome::kCredentialsRefused},
      {"command refused", "Kestrilon,ErrorCmd 10.0.0.1 00:11:22:33:44:55",
       SetNetworkOutcome::kCommandRefused},
      {"both words: credentials win", "ErrorCmd ErrorIDPW 10.0.0.1 00:11:22:33:44:55",
       SetNetworkOutcome::kCredentialsRefused},
      // How devices word a refusal: labels glued to the address and the MAC.
      {"IP: and MAC:", "ErrorIDPW IP:10.0.0.1 MAC:00:11:22:33:44:55",
       SetNetworkOutcome::kCredentialsRefused},
      {"ip= and mac=", "ErrorCmd ip=10.0.0.1&mac=00:11:22:33:44:55",
       SetNetworkOutcome::kCommandRefused},
      {"bracketed address, MAC after a dash", "ErrorIDPW [10.0.0.1]-00:11:22:33:44:55.",
       SetNetworkOutcome::kCredentialsRefused},
      {"address at the end of a sentence", "ErrorCmd for 00:11:22:33:44:55 at 10.0.0.1.",
       SetNetworkOutcome::kCommandRefused},
      // 10.0.0.1 is a prefix or a suffix of these: they name other devices.
      {"10.0.0.12", "ErrorIDPW,10.0.0.12,00:11:22:33:44:55", SetNetworkOutcome::kSent},
      {"110.0.0.1", "ErrorIDPW,110.0.0.1,00:11:22:33:44:55", SetNetworkOutcome::kSent},
      {"a longer dotted number", "ErrorIDPW,5.10.0.0.1,00:11:22:33:44:55",
       SetNetworkOutcome::kSent},
      {"the right one after another", "ErrorIDPW 10.0.0.12 10.0.0.1 00:11:22:33:44:55",
       SetNetworkOutcome::kCredentialsRefused},
      {"another device's MAC", "ErrorIDPW,10.0.0.1,00:11:22:33:44:56", SetNetworkOutcome::kSent},
      {"address only", "ErrorIDPW,10.0.0.1", SetNetworkOutcome::kSent},
      {"word, address and MAC in different packages",
       "ErrorIDPW,10.0.0.1\0x,00:11:22:33:44:55"s, SetNetworkOutcome::kSent},
      {"second package of a buffer", "hello\0ErrorCmd,10.0.0.1,00:11:22:33:44:55"s,
       SetNetworkOutcome::kCommandRefused},
      {"a plain device reply", "Kestrilon,01,M,IP-Cam,cam,10.0.0.1,80,255.0.0.0,10.0.0.254,"
       "0.0.0.0,00:11:22:33:44:55,1,note,1,Kestrilon", SetNetworkOutcome::kSent},
      {"garbage", "\xff\x01\x80" "ErrorIDP 10.0.0.1 00:11:22:33:44:55"s, SetNetworkOutcome::kSent},
  };
  // The row's label is streamed after the check so a failure names its case.
  for (const auto& c : cases) EXPECT_EQ(ClassifyReply(c.decoded, kDevice), c.expect) << c.what;

  // The MAC as found in upper case, the refusal written in either case.
  const ReplyMatch camera{"198.18.1.23", "00:1A:07:00:00:17"};
  // The expected MAC is upper case and the reply's is lower case, yet it still matches, so MACs
  // are compared without regard to case.
  EXPECT_EQ(ClassifyReply("ErrorIDPW IP:198.18.1.23 MAC:00:1a:07:00:00:17", camera),
            SetNetworkOutcome::kCredentialsRefused);
  EXPECT_EQ(ClassifyReply("ErrorIDPW IP:198.18.1.23 MAC:00:1A:07:00:00:17", camera),
            SetNetworkOutcome::kCredentialsRefused);
  // With an empty expected MAC and a reply whose MAC label is followed by nothing, the reply names
  // no device and the outcome is kSent.
  EXPECT_EQ(ClassifyReply("ErrorIDPW IP:198.18.1.23 MAC:", ReplyMatch{"198.18.1.23", ""}),
            SetNetworkOutcome::kSent);
}

// One-adapter mode: the exchange keeps receiving until a receive yields nothing. The script holds
// three answers, and the middle one cannot be read as a reply. The later matching refusal replaces
// the earlier command refusal as the outcome.
TEST(NetconfigExchange, OneAdapterListensUntilSilence) {
  FakeControlChannel channel(AdapterMode::kOneAdapter);
  channel.script.push_back({{FakeControlChannel::Wire("ErrorCmd,10.0.0.1,00:11:22:33:44:55")}});
  // This one receive returns two datagrams, text not in Wire form and an empty one, so the fake
  // can hand back several datagrams from a single receive.
  channel.script.push_back({{"not base64 at all!!", ""}});
  // A later matching reply overrides the earlier one.
  channel.script.push_back({{FakeControlChannel::Wire("ErrorIDPW,10.0.0.1,00:11:22:33:44:55")}});
  // A null stop flag means only the timing bounds the listening, and QuickTiming shortens the
  // waits so the test runs fast.
  const ExchangeResult result =
      RunSetNetworkExchange(channel, "d2lyZQ==", kDevice, nullptr, QuickTiming());
  EXPECT_EQ(result.outcome, SetNetworkOutcome::kCredentialsRefused);
  ASSERT_EQ(channel.sent.size(), 1u);
  EXPECT_EQ(channel.sent[0], "d2lyZQ==");
  EXPECT_EQ(channel.receives, 4);        // three answers, then the silence that ends it
  EXPECT_EQ(result.replies.size(), 3u);  // the empty datagram is not handled
}

// All-adapters mode listens for the whole allAdaptersWindow even after its one reply has come. The
// elapsed time must be at least the window and less than the window plus half a second.
TEST(NetconfigExchange, AllAdaptersListenTheWholeWindow) {
  FakeControlChannel channel(AdapterMode::kAllAdapters);
  channel.script.push_back({{FakeControlChannel::Wire("ErrorCmd,10.0.0.1,00:11:22:33:44:55")}});
  const ExchangeTiming timing = QuickTiming();
  const auto start = Clock::now();
  const ExchangeResult result = RunSetNetworkExchange(channel, "d2lyZQ==", kDevice, nullptr, timing);
  const auto took = Clock::now() - start;
  EXPECT_EQ(result.outcome, SetNetworkOutcome::kCommandRefused);
  EXPECT_GE(took, timing.allAdaptersWindow);
  EXPECT_LT(took, timing.allAdaptersWindow + std::chrono::milliseconds(500));
  EXPECT_GE(channel.receives, 3);  // the window is polled in short waits
}

// repeatForever answers every receive, so the silence that ends one-adapter listening never comes.
// oneAdapterLimit must cut the exchange off near its bound. The chatter names no device, so the
// outcome stays kSent.
TEST(NetconfigExchange, AChattyDeviceCannotHoldTheListeningOpen) {
  FakeControlChannel channel(AdapterMode::kOneAdapter);
  channel.repeatForever = {{FakeControlChannel::Wire("Kestrilon,01,chatter")}};
  const ExchangeTiming timing = QuickTiming();
  const auto start = Clock::now();
  const ExchangeResult result = RunSetNetworkExchange(channel, "d2lyZQ==", kDevice, nullptr, timing);
  EXPECT_LT(Clock::now() - start, timing.oneAdapterLimit + std::chrono::milliseconds(500));
  EXPECT_EQ(result.outcome, SetNetworkOutcome::kSent);
}

// 150 datagrams of about 40000 characters and 5000 small ones come before the one matching
// refusal. The outcome is judged on every datagram, but the kept replies stop at kMaxKeptReplies
// entries and kMaxKeptReplyBytes bytes in total.
TEST(NetconfigExchange, AFloodIsJudgedWholeButKeptWithinItsBounds) {
  FakeControlChannel channel(AdapterMode::kOneAdapter);
  const std::string big = FakeControlChannel::Wire("Kestrilon,01," + std::string(40000, 'x'));
  for (int i = 0; i < 150; ++i) channel.script.push_back({{big}});
  for (int i = 0; i < 5000; ++i) channel.script.push_back({{FakeControlChannel::Wire("chatter")}});
  channel.script.push_back({{FakeControlChannel::Wire("ErrorIDPW,10.0.0.1,00:11:22:33:44:55")}});
  ExchangeTiming timing = QuickTiming();
  // The limit is raised to five seconds so the listening is not cut off before the final refusal
  // is received.
  timing.oneAdapterLimit = std::chrono::seconds(5);
  const ExchangeResult result = RunSetNetworkExchange(channel, "d2lyZQ==", kDevice, nullptr, timing);
  EXPECT_EQ(result.outcome, SetNetworkOutcome::kCredentialsRefused) << "the last datagram counts";
  std::size_t bytes = 0;
  // The total size of the kept replies is summed here to check it against the byte cap.
  for (const auto& r : result.replies) bytes += r.size();
  EXPECT_LE(bytes, kMaxKeptReplyBytes);
  EXPECT_EQ(result.replies.size(), kMaxKeptReplies);
}

TEST(NetconfigExchange, Failures) {
  {
    FakeControlChannel channel;
    // An open that returns -1 fails the exchange before anything is sent.
    channel.openResult = -1;
    EXPECT_EQ(RunSetNetworkExchange(channel, "d2lyZQ==", kDevice, nullptr, QuickTiming()).outcome,
              SetNetworkOutcome::kFailed);
    EXPECT_TRUE(channel.sent.empty());
  }
  {
    FakeControlChannel channel;  // the package could not be built
    // An empty package string fails before the channel is opened, so opens stays zero.
    EXPECT_EQ(RunSetNetworkExchange(channel, "", kDevice, nullptr, QuickTiming()).outcome,
              SetNetworkOutcome::kFailed);
    EXPECT_EQ(channel.opens, 0);
  }
  {
    // A send that failed is reported as such even when a refusal is heard afterwards.
    FakeControlChannel channel(AdapterMode::kAllAdapters);
    // A send that returns -1 sets the outcome to kFailed. All-adapters listening still takes
    // place, so the refusal is received and kept in the replies.
    channel.sendResult = -1;
    channel.script.push_back({{FakeControlChannel::Wire("ErrorIDPW 10.0.0.1 00:11:22:33:44:55")}});
    const ExchangeResult result =
        RunSetNetworkExchange(channel, "d2lyZQ==", kDevice, nullptr, QuickTiming());
    EXPECT_EQ(result.outcome, SetNetworkOutcome::kFailed);
    EXPECT_EQ(result.replies.size(), 1u);  // still offered to the device table
  }
}

// The stop flag is already set and the default timing is used. The call must still return within
// half a second, so the flag is checked while listening and not only after the window.
TEST(NetconfigExchange, StopEndsTheListening) {
  FakeControlChannel channel(AdapterMode::kAllAdapters);
  std::atomic<bool> stop{true};
  ExchangeTiming timing;  // the real three seconds
  const auto start = Clock::now();
  RunSetNetworkExchange(channel, "d2lyZQ==", kDevice, &stop, timing);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace scanvale
