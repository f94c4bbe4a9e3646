// The batch dialog's logic: Assign, the checks of OK, credentials, the DHCP mode, the
// header sort, the button states, the per-row sender with its outcome texts, its Stop and
// the status line's estimate.
#include <gtest/gtest.h>

#include "support/fake_control_channel.h"
#include "netconfig/batch_progress.h"
#include "netconfig/batch_sender.h"
#include "netconfig/batch_setup.h"
#include "protocol/md5.h"

namespace scanvale {
namespace {

using testing::FakeControlChannel;
using testing::QuickTiming;

// A function-local static, so every test compares against one set of default texts and the
// returned reference stays valid for the whole run.
const MessageTexts& English() {
  static const MessageTexts texts;
  return texts;
}

// Only the address, the MAC and the credential flag vary between devices; everything else is fixed
// so that rows differ just where a test needs it. The default flag "0" makes a row that needs no
// sign-in, while "1" makes ClickOk call the sign-in prompt.
tComUnitInfo Device(const std::string& ip, const std::string& mac, const char* idpw = "0") {
  return MakeRecord({{Field::model, "CamX"}, {Field::proj, "IP-Cam"}, {Field::name, "cam"},
                     {Field::ip, ip}, {Field::trigger_port, "80"},
                     {Field::netmask, "255.255.255.0"}, {Field::gateway, "192.168.1.1"},
                     {Field::dns, "192.168.1.1"}, {Field::mac, mac}, {Field::dev, "1"},
                     {Field::idpw, idpw}, {Field::vendor, "Kestrilon"}});
}

// `count` devices 192.168.1.101..., plus `others` on the network that are not selected.
BatchNetworkSetup MakeSetup(int count, std::list<tComUnitInfo> others = {},
                        const char* idpw = "0") {
  // The unselected devices go in first, and each selected device is appended below. The setup
  // therefore sees both as addresses already on the network, which is why Assign skips the rows'
  // own addresses.
  std::vector<BatchRow> rows;
  std::list<tComUnitInfo> devices = std::move(others);
  for (int i = 0; i < count; ++i) {
    const tComUnitInfo d = Device("192.168.1." + std::to_string(101 + i),
                                  "00:11:22:33:44:" + std::to_string(10 + i), idpw);
    rows.push_back(BatchRowFor(d));
    devices.push_back(d);
  }
  // Every test starts from a shown setup, as the dialog would be. The setup is returned by value
  // and moved out to the caller.
  BatchNetworkSetup setup(English(), std::move(rows), std::move(devices));
  setup.Show();
  return setup;
}

// Collects one column's cells in the rows' current order, so a test can compare a whole column at
// once, also after a sort or a run.
std::vector<std::string> Column(const BatchNetworkSetup& setup, int column) {
  std::vector<std::string> cells;
  for (const BatchRow& row : setup.Rows()) cells.push_back(row[column]);
  return cells;
}

using Octets = std::array<std::string, 4>;

// Assign walks the fourth octet upward from the start and gives each row the next free candidate.
// After .255 it moves to the next third octet at .1; for example, a start of .254 yields .254,
// then skips .255 and .2.0, and lands on 192.168.2.1.
TEST(NetconfigBatchAssign, SerialAddresses) {
  using V = std::vector<std::string>;
  // `what` labels the case in failure output, `rows` is the number of selected devices, `others`
  // are unselected devices whose addresses count as taken, and `expect` is the new-IP column after
  // Assign.
  const struct {
    const char* what;
    int rows;
    std::list<tComUnitInfo> others;
    Octets start;
    V expect;
  } cases[] = {
      // x.y.z.255 is the broadcast address under the rows' 255.255.255.0: no camera can use it.
      {"wraps to the next third octet", 4, {}, {"192", "168", "1", "254"},
       {"192.168.1.254", "192.168.2.1", "192.168.2.2", "192.168.2.3"}},
      {"a start on the network address", 2, {}, {"192", "168", "1", "0"},
       {"192.168.1.1", "192.168.1.2"}},
      {"skips taken addresses", 3, {Device("192.168.1.201", "aa:aa:aa:aa:aa:01")},
       {"192", "168", "1", "200"}, {"192.168.1.200", "192.168.1.202", "192.168.1.203"}},
      // The selected devices' own addresses are taken too (102 and 103 are rows 2 and 3).
      {"own addresses are taken", 3, {}, {"192", "168", "1", "100"},
       {"192.168.1.100", "192.168.1.104", "192.168.1.105"}},
      // Taken means the whole address: 10.0.0.1 being taken leaves 0.0.0.1 free.
      {"whole entries only", 2, {Device("10.0.0.1", "aa:aa:aa:aa:aa:02")}, {"0", "0", "0", "1"},
       {"0.0.0.1", "0.0.0.2"}},
      {"empty octet fields start at row 1's subnet", 2, {}, {"", "", "", ""},
       {"192.168.1.1", "192.168.1.2"}},
      {"letters in a field count as empty", 1, {}, {"10", "x", "0", "5"}, {"192.168.1.1"}},
      {"a value above 255 counts as empty", 1, {}, {"10", "0", "0", "256"}, {"192.168.1.1"}},
      {"rows left when the third octet passes 255", 3, {}, {"10", "0", "255", "254"},
       {"10.0.255.254", "", ""}},
  };
  // Each case uses a fresh setup. OK starts disabled, Assign of addresses never returns a notice
  // (even when some rows stay empty), and OK is enabled afterwards. The last case shows that the
  // search does not carry into the second octet: the rows it cannot fill get an empty cell.
  for (const auto& c : cases) {
    BatchNetworkSetup setup = MakeSetup(c.rows, c.others);
    EXPECT_FALSE(setup.Buttons().ok);
    EXPECT_FALSE(setup.Assign(AssignKind::kIp, c.start)) << c.what;
    EXPECT_EQ(Column(setup, kBatchNewIp), c.expect) << c.what;
    EXPECT_TRUE(setup.Buttons().ok) << c.what;
  }
}

// Each candidate is judged under the netmask of the row that would receive it.
TEST(NetconfigBatchAssign, NetworkAndBroadcastUnderEachRowsNetmask) {
  using V = std::vector<std::string>;
  // The number of netmasks sets the number of rows, and each mask is written into its own row
  // before Assign reads it.
  const struct {
    const char* what;
    V netmasks;
    Octets start;
    V expect;
  } cases[] = {
      {"/16 keeps x.y.z.255", {"255.255.0.0", "255.255.0.0"},
       {"10", "1", "1", "255"}, {"10.1.1.255", "10.1.2.1"}},
      {"/16 skips its broadcast", {"255.255.0.0", "255.255.0.0"}, {"10", "1", "255", "254"},
       {"10.1.255.254", ""}},
      {"/25 skips the broadcast and network in the middle of a /24",
       {"255.255.255.128", "255.255.255.128", "255.255.255.128"}, {"10", "1", "1", "126"},
       {"10.1.1.126", "10.1.1.129", "10.1.1.130"}},
      {"rows of different masks", {"255.255.255.0", "255.255.255.128"}, {"10", "1", "1", "127"},
       {"10.1.1.127", "10.1.1.129"}},
      {"a mask that is no mask names no such address", {"255.0.255.0", "junk"},
       {"10", "1", "1", "255"}, {"10.1.1.255", "10.1.2.1"}},
      {"a point-to-point mask has neither", {"255.255.255.254", "255.255.255.255"},
       {"10", "1", "1", "254"}, {"10.1.1.254", "10.1.1.255"}},
  };
  for (const auto& c : cases) {
    BatchNetworkSetup setup = MakeSetup(static_cast<int>(c.netmasks.size()));
    for (std::size_t i = 0; i < c.netmasks.size(); ++i)
      setup.MutableRows()[i][kBatchNetmask] = c.netmasks[i];
    setup.Assign(AssignKind::kIp, c.start);
    EXPECT_EQ(Column(setup, kBatchNewIp), c.expect) << c.what;
  }
}

// `notice` is the expected refusal text, and `written` is the value every row's column must hold
// afterwards: the new value on success, the unchanged old one on refusal. A refusal's bracket
// shows the first row's address (the new one if Assign IP ran first), then the gateway and the
// netmask.
TEST(NetconfigBatchAssign, GatewayNetmaskDns) {
  const struct {
    const char* what;
    bool assignIpFirst;
    AssignKind kind;
    Octets value;
    const char* notice;  // empty: written
    int column;
    const char* written;
  } cases[] = {
      {"gateway in the current subnet", false, AssignKind::kGateway, {"192", "168", "1", "254"},
       "", kBatchGateway, "192.168.1.254"},
      {"gateway written without leading zeros", false, AssignKind::kGateway,
       {"192", "168", "001", "010"}, "", kBatchGateway, "192.168.1.10"},
      {"gateway outside the current subnet", false, AssignKind::kGateway, {"10", "0", "0", "1"},
       "Invalid Gateway. \n[192.168.1.101 - 10.0.0.1 - 255.255.255.0]", kBatchGateway,
       "192.168.1.1"},
      // After Assign IP (10.1.1.x) the new addresses are what the gateway must fit.
      {"gateway checked against the new addresses", true, AssignKind::kGateway,
       {"192", "168", "1", "1"}, "Invalid Gateway. \n[10.1.1.1 - 192.168.1.1 - 255.255.255.0]",
       kBatchGateway, "192.168.1.1"},
      {"gateway empty field", false, AssignKind::kGateway, {"192", "", "1", "1"},
       "Invalid Gateway.", kBatchGateway, "192.168.1.1"},
      {"netmask /16", false, AssignKind::kNetmask, {"255", "255", "0", "0"}, "", kBatchNetmask,
       "255.255.0.0"},
      {"netmask form", false, AssignKind::kNetmask, {"255", "0", "255", "0"},
       "Invalid Netmask. \n[192.168.1.101 - 192.168.1.1 - 255.0.255.0]", kBatchNetmask,
       "255.255.255.0"},
      {"netmask that splits address and gateway", false, AssignKind::kNetmask,
       {"255", "255", "255", "252"},
       "Invalid Netmask. \n[192.168.1.101 - 192.168.1.1 - 255.255.255.252]", kBatchNetmask,
       "255.255.255.0"},
      {"netmask above 255", false, AssignKind::kNetmask, {"255", "255", "256", "0"},
       "Invalid Netmask.", kBatchNetmask, "255.255.255.0"},
      {"dns", false, AssignKind::kDns, {"8", "8", "4", "4"}, "", kBatchDns, "8.8.4.4"},
      {"dns broadcast", false, AssignKind::kDns, {"255", "255", "255", "255"},
       "Invalid DNS. \n[255.255.255.255]", kBatchDns, "192.168.1.1"},
      {"dns empty", false, AssignKind::kDns, {"", "", "", ""}, "Invalid DNS.", kBatchDns,
       "192.168.1.1"},
  };
  // Each case runs on a fresh three-row setup. Every refusal shares one caption and one icon, and
  // a refusal changes no row, which the whole-column comparison checks.
  for (const auto& c : cases) {
    BatchNetworkSetup setup = MakeSetup(3);
    if (c.assignIpFirst) setup.Assign(AssignKind::kIp, {"10", "1", "1", "1"});
    const auto notice = setup.Assign(c.kind, c.value);
    EXPECT_EQ(notice ? notice->text : std::string(), c.notice) << c.what;
    if (notice) {
      EXPECT_EQ(notice->caption, "Notice");
      EXPECT_EQ(notice->icon, NoticeIcon::kInformation);
    }
    EXPECT_EQ(Column(setup, c.column), std::vector<std::string>(3, c.written)) << c.what;
  }
  // The kind comes from the button's label text. A word that is not one of the labels, such as
  // "Mask", gives kOther.
  EXPECT_EQ(AssignKindOf(English(), "Netmask"), AssignKind::kNetmask);
  EXPECT_EQ(AssignKindOf(English(), "Mask"), AssignKind::kOther);
}

// Each block runs on its own fresh setup. ClickOk gets no prompt, because these rows carry the
// flag "0" and need no sign-in.
TEST(NetconfigBatchOk, ChecksBeforeAStaticRun) {
  {
    BatchNetworkSetup setup = MakeSetup(2);
    setup.Assign(AssignKind::kIp, {"10", "0", "0", "5"});  // gateway and mask left as they are
    const BatchStep step = setup.ClickOk(nullptr);
    EXPECT_EQ(step.kind, BatchStep::Kind::kStay);
    ASSERT_TRUE(step.notice);
    EXPECT_EQ(step.notice->text,
              "Invalid Batch Network Setup \n[10.0.0.5 - 192.168.1.1 - 255.255.255.0]");
  }
  {
    BatchNetworkSetup setup = MakeSetup(2);
    // A single empty cell in any row is enough for the blanks notice.
    setup.MutableRows()[1][kBatchDns].clear();
    const BatchStep step = setup.ClickOk(nullptr);
    ASSERT_TRUE(step.notice);
    EXPECT_EQ(step.notice->text, "Please check to see if there are still blanks need to be filled.");
  }
  {
    // .50 belongs to an unselected device on the network, so giving it to row 2 is a conflict.
    // This notice has no icon, unlike Assign's refusals.
    BatchNetworkSetup setup = MakeSetup(2, {Device("192.168.1.50", "aa:aa:aa:aa:aa:03")});
    setup.MutableRows()[1][kBatchNewIp] = "192.168.1.50";
    const BatchStep step = setup.ClickOk(nullptr);
    ASSERT_TRUE(step.notice);
    EXPECT_EQ(step.notice->text, "Has IP address conflict, please check.");
    EXPECT_EQ(step.notice->icon, NoticeIcon::kNone);
  }
  {
    // A row keeping its own address is no conflict.
    BatchNetworkSetup setup = MakeSetup(2);
    // Each row is given back the address it already has, so the conflict check passes and OK
    // starts a static run. No prompt was needed, so no credentials are recorded, and the button
    // flags change for the duration of the run.
    setup.MutableRows()[0][kBatchNewIp] = "192.168.1.101";
    setup.MutableRows()[1][kBatchNewIp] = "192.168.1.102";
    const BatchStep step = setup.ClickOk(nullptr);
    EXPECT_EQ(step.kind, BatchStep::Kind::kRunStatic);
    EXPECT_FALSE(setup.CredentialsEntered());
    EXPECT_EQ(setup.Buttons(), (BatchButtons{false, false, true, true, false}));
    // A single outcome is enough for RunFinished to return the closing notice and to enable OK
    // again.
    setup.SetRowOutcome(0, "Successfully allocated.");
    EXPECT_EQ(setup.RunFinished()->text,
              "Control package sent.\nPlease try to re-search the device after one minute.");
    EXPECT_TRUE(setup.Buttons().ok);
    // After the run the next OK closes once the address check passes.
    EXPECT_EQ(setup.ClickOk(nullptr).kind, BatchStep::Kind::kClose);
  }
}

// The prompt is a callback that counts its calls, records the fields it was prefilled with and
// returns whatever `answer` holds at that moment.
TEST(NetconfigBatchOk, CredentialsForRowsThatNeedThem) {
  int asked = 0;
  tSignInFields seen;
  tSignInAnswer answer{false, {"root", "pw", true}};
  auto prompt = [&](const tSignInFields& prefill) {
    ++asked;
    seen = prefill;
    return answer;
  };
  // Both rows carry the flag "1", so OK must ask once for the whole batch rather than once per
  // row.
  BatchNetworkSetup setup = MakeSetup(2, {}, "1");
  BatchStep step = setup.ClickOk(prompt);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(seen, (tSignInFields{"admin", "8629", false}));
  EXPECT_EQ(step.kind, BatchStep::Kind::kStay);
  EXPECT_FALSE(step.notice);
  EXPECT_EQ(Column(setup, kBatchIdpw), std::vector<std::string>(2, "1"));  // nothing changed

  // On the second OK, an accepted answer is written into every row's credential column as
  // user:password. The same fields become the prefill for any later prompt.
  answer.ok = true;
  step = setup.ClickOk(prompt);
  EXPECT_EQ(step.kind, BatchStep::Kind::kRunStatic);
  EXPECT_EQ(Column(setup, kBatchIdpw), std::vector<std::string>(2, "root:pw"));
  EXPECT_TRUE(setup.CredentialsEntered());
  EXPECT_EQ(setup.SignInPrefill(), (tSignInFields{"root", "pw", true}));
}

// The question callback records each question and answers with `confirm`, so the test controls
// whether DHCP goes ahead.
TEST(NetconfigBatchDhcp, ConfirmedAndCancelled) {
  std::vector<UserNotice> asked;
  bool confirm = false;
  auto question = [&](const UserNotice& q) {
    asked.push_back(q);
    return confirm;
  };
  BatchNetworkSetup setup = MakeSetup(2);
  // Addresses are assigned first, so the test can see that entering DHCP mode empties column 3
  // even when the question is cancelled.
  setup.Assign(AssignKind::kIp, {"10", "0", "0", "1"});
  BatchStep step = setup.ClickDhcp(question, nullptr);
  EXPECT_EQ(step.kind, BatchStep::Kind::kStay);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Notice!");
  EXPECT_EQ(asked[0].text,
            "DHCP will automatically allocate available IP addresses and apply them to all "
            "devices displayed in the grid table.\n\nPlease click OK to contiue or CANCEL to "
            "terminate this process.");
  // Cancelled: column 3 emptied under its DHCP title, the dialog stays in DHCP mode.
  EXPECT_EQ(Column(setup, kBatchNewIp), std::vector<std::string>(2, ""));
  EXPECT_EQ(setup.Headers()[3], "DHCP Allocation Status");
  EXPECT_TRUE(setup.DhcpMode());
  EXPECT_EQ(setup.Buttons(), (BatchButtons{true, true, false, true, true}));

  // Asked again only after a change of mode.
  confirm = true;
  // Already in DHCP mode, a second click neither asks nor runs, even though `confirm` is now true.
  // Switching to static in between makes the next click ask again and, once confirmed, start a
  // DHCP run.
  EXPECT_EQ(setup.ClickDhcp(question, nullptr).kind, BatchStep::Kind::kStay);
  EXPECT_EQ(asked.size(), 1u);
  setup.ClickStatic();
  step = setup.ClickDhcp(question, nullptr);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(step.kind, BatchStep::Kind::kRunDhcp);
  EXPECT_EQ(setup.Buttons(), (BatchButtons{false, false, false, false, true}));
  // An outcome and the end of the run put the outcome text into column 3, where a later DHCP click
  // leaves it in place.
  setup.SetRowOutcome(0, "Successfully allocated.");
  setup.RunFinished();
  // A click on the chosen DHCP button neither asks nor runs again, and keeps the outcomes.
  EXPECT_EQ(setup.ClickDhcp(question, nullptr).kind, BatchStep::Kind::kStay);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(Column(setup, kBatchNewIp)[0], "Successfully allocated.");
  EXPECT_EQ(setup.ClickOk(nullptr).kind, BatchStep::Kind::kClose);

  // Leaving DHCP gives column 3 its static title back.
  setup.ClickStatic();
  EXPECT_EQ(setup.Headers()[3], "Static IP Allocation");
}

// Static mode is chosen at creation: its button empties column 3 only when leaving DHCP.
TEST(NetconfigBatchStatic, ChosenButtonKeepsAddressesAndOutcomes) {
  // The dialog starts in static mode, so this click leaves the assigned addresses in place. After
  // the run, the second click keeps the outcome texts for the same reason.
  BatchNetworkSetup setup = MakeSetup(2);
  setup.Assign(AssignKind::kIp, {"10", "0", "0", "1"});
  setup.ClickStatic();
  EXPECT_EQ(Column(setup, kBatchNewIp), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  setup.RunStarted(false);
  setup.SetRowOutcome(0, "Successfully allocated.");
  setup.SetRowOutcome(1, "Command Error.");
  setup.RunFinished();
  setup.ClickStatic();
  EXPECT_EQ(Column(setup, kBatchNewIp),
            (std::vector<std::string>{"Successfully allocated.", "Command Error."}));
}

// The rows are given straight to the constructor with no other devices. The IP text order differs
// from the numeric order, which shows which of the two the sort uses.
TEST(NetconfigBatchSort, HeaderClicks) {
  BatchNetworkSetup setup(English(),
                          {BatchRowFor(Device("10.0.0.10", "m1")), BatchRowFor(Device("10.0.0.9", "m2")),
                           BatchRowFor(Device("9.1.1.1", "m3"))},
                          {});
  setup.Show();
  setup.ClickHeader(kBatchIp);
  EXPECT_EQ(Column(setup, kBatchIp), (std::vector<std::string>{"9.1.1.1", "10.0.0.9", "10.0.0.10"}));
  EXPECT_EQ(Column(setup, kBatchNo), (std::vector<std::string>{"1", "2", "3"}));
  // A second click on the same header reverses the order.
  setup.ClickHeader(kBatchIp);
  EXPECT_EQ(Column(setup, kBatchIp), (std::vector<std::string>{"10.0.0.10", "10.0.0.9", "9.1.1.1"}));
  // The models are set on the rows in their descending-IP order before a new column is clicked. A
  // click on a different header sorts that column ascending and makes it the sort column.
  setup.MutableRows()[0][kBatchModel] = "beta";
  setup.MutableRows()[1][kBatchModel] = "Alpha";
  setup.MutableRows()[2][kBatchModel] = "alpha";
  setup.ClickHeader(kBatchModel);
  EXPECT_EQ(setup.SortColumn(), kBatchModel);
  EXPECT_EQ(Column(setup, kBatchModel), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
}

// The fifth row is empty, and the sender must give it an outcome without opening a channel.
TEST(NetconfigBatchSender, OutcomePerRow) {
  const std::vector<BatchRow> rows = {
      BatchRowFor(Device("198.18.1.11", "00:00:00:00:00:11")),
      BatchRowFor(Device("198.18.1.12", "00:00:00:00:00:12")),
      BatchRowFor(Device("198.18.1.13", "00:00:00:00:00:13")),
      BatchRowFor(Device("198.18.1.14", "00:00:00:00:00:14")),
      BatchRow{},  // a selection that no device filled
  };
  // `n` counts the channels opened, so each row's channel is scripted by its position. With no
  // script, a channel's send ends in success.
  int n = 0;
  ChannelFactory channels = [&]() -> std::unique_ptr<ControlChannel> {
    auto channel = std::make_unique<FakeControlChannel>();
    switch (n++) {
      // The channel fails to open, and the row reads as failed to allocate.
      case 0: channel->openResult = -1; break;
      case 1:
        channel->script.push_back(
            {{FakeControlChannel::Wire("ErrorIDPW,198.18.1.12,00:00:00:00:00:12")}});
        break;
      case 2:
        // Another device's refusal, then this one's.
        channel->script.push_back(
            {{FakeControlChannel::Wire("ErrorCmd,198.18.1.14,00:00:00:00:00:14"),
              FakeControlChannel::Wire("ErrorCmd,198.18.1.13,00:00:00:00:00:13")}});
        break;
      default: break;
    }
    return channel;
  };
  std::vector<std::string> outcomes;
  // The callback checks that each result's row index equals the number of results so far, so
  // results arrive once per row and in row order.
  SendSetUpNetwork(rows, "static", false, channels,
                   [&](BatchRowResult r) {
                     EXPECT_EQ(r.row, outcomes.size());
                     outcomes.push_back(BatchOutcomeText(English(), r.outcome));
                   },
                   nullptr, QuickTiming());
  EXPECT_EQ(outcomes, (std::vector<std::string>{"Failed to be allocated.",
                                                "Username or password Error.", "Command Error.",
                                                "Successfully allocated.", "Failed to be allocated."}));
  // Four channels for five rows confirms that the empty row was skipped.
  EXPECT_EQ(n, 4);  // the empty row opens no channel
}

// Builds the record that would be sent for one row, with the mode text given as the second
// argument.
TEST(NetconfigBatchSender, RecordOfARow) {
  BatchRow row = BatchRowFor(Device("192.168.1.101", "00:11:22:33:44:55", "1"));
  row[kBatchNewIp] = "192.168.1.201";
  // The new-IP cell becomes the record's address. The row's flag "1" is not a password, so the
  // credential field is an empty user and password joined by a colon.
  tComUnitInfo r = BatchRowRecord(row, "static", false);
  EXPECT_EQ(FieldText(r.ip), "192.168.1.201");
  EXPECT_EQ(FieldText(r.note), "static");
  EXPECT_EQ(FieldText(r.idpw), ":");  // the flag "1" is not a password
  // Once a run has written an outcome into the new-IP cell, the record falls back to the row's
  // current address, and an entered user:password is carried over as it stands.
  row[kBatchNewIp] = "Successfully allocated.";  // after a run: the current address again
  row[kBatchIdpw] = "root:pw";
  r = BatchRowRecord(row, "dhcp", true);
  EXPECT_EQ(FieldText(r.ip), "192.168.1.101");
  EXPECT_EQ(FieldText(r.idpw), "root:pw");
  EXPECT_EQ(FieldText(r.vendor), "Kestrilon");
  EXPECT_EQ(FieldText(r.mac), "00:11:22:33:44:55");
}

// Each row's channel is a plain fake with no script, so every row succeeds, and `packages` counts
// the channels opened.
TEST(NetconfigBatchSender, StopLetsTheCurrentRowEndAndSendsNoMore) {
  std::vector<BatchRow> rows;
  for (int i = 0; i < 6; ++i)
    rows.push_back(BatchRowFor(Device("198.18.1." + std::to_string(10 + i),
                                      "00:00:00:00:00:" + std::to_string(10 + i))));
  int packages = 0;  // each row opens one channel and sends once on it
  ChannelFactory factory = [&]() -> std::unique_ptr<ControlChannel> {
    ++packages;
    return std::make_unique<FakeControlChannel>();
  };
  // The flag is raised from inside the third row's start callback, as a Stop pressed while that
  // row is being sent.
  std::atomic<bool> stopAfterRow{false};
  std::vector<std::size_t> started, ended;
  BatchRunControl control;
  control.onRowStart = [&](std::size_t row) {
    started.push_back(row);
    if (row == 2) stopAfterRow = true;  // the user presses Stop while the third row is sent
  };
  control.onRow = [&](BatchRowResult r) { ended.push_back(r.row); };
  control.stopAfterRow = &stopAfterRow;
  SendSetUpNetwork(rows, "static", false, factory, control, QuickTiming());
  // The stopped row still ends with an outcome, no later row starts, and only three channels were
  // opened.
  EXPECT_EQ(started, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(ended, (std::vector<std::size_t>{0, 1, 2}));  // the third row still has its outcome
  EXPECT_EQ(packages, 3);
}

// After a run, each row without an outcome reads "Not sent.".
TEST(NetconfigBatchRun, RowsTheRunDidNotReachReadNotSent) {
  {
    // Row 4's new address is given so the test can see it replaced: rows 3 and 4 got no outcome,
    // so both become "Not sent.".
    BatchNetworkSetup setup = MakeSetup(4);
    setup.MutableRows()[3][kBatchNewIp] = "192.168.1.200";
    setup.RunStarted(false);
    setup.SetRowOutcome(0, "Successfully allocated.");
    setup.SetRowOutcome(1, "Command Error.");
    const std::optional<UserNotice> notice = setup.RunFinished();
    EXPECT_EQ(Column(setup, kBatchNewIp),
              (std::vector<std::string>{"Successfully allocated.", "Command Error.", "Not sent.",
                                        "Not sent."}));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text,
              "Control package sent.\nPlease try to re-search the device after one minute.");
    EXPECT_TRUE(setup.Buttons().ok);  // as after any run
    EXPECT_FALSE(setup.Buttons().cancel);
  }
  {
    // Stopped before the first row had ended: no device was told anything.
    BatchNetworkSetup setup = MakeSetup(2);
    // A DHCP run is started and ended with no outcome at all. RunFinished then returns no notice,
    // and every row reads "Not sent.".
    ASSERT_EQ(setup.ClickDhcp([](const UserNotice&) { return true; }, nullptr).kind,
              BatchStep::Kind::kRunDhcp);
    EXPECT_FALSE(setup.RunFinished());
    EXPECT_EQ(Column(setup, kBatchNewIp), std::vector<std::string>(2, "Not sent."));
  }
  {
    // An API command stopped after the first job: the other rows keep no stale outcome.
    BatchNetworkSetup setup = MakeSetup(3);
    // Row 3 holds an outcome from an earlier run. When the API command ends, every row that got no
    // outcome in this command, row 3 included, is overwritten with "Not sent.".
    setup.MutableRows()[2][kBatchNewIp] = "Successfully allocated.";
    setup.ApiCommandStarted();
    setup.SetRowOutcome(0, "Send API Cmd OK");
    setup.ApiCommandEnded();
    EXPECT_EQ(Column(setup, kBatchNewIp),
              (std::vector<std::string>{"Send API Cmd OK", "Not sent.", "Not sent."}));
  }
}

// The estimate is the time per row so far times the rows left, where time per row is the last end
// divided by the rows done. With 3 rows done at 9.12 s, that is 3.04 s per row; 197 rows left give
// 598.88 s, about 9.98 min, shown as 10 min.
TEST(NetconfigBatchProgress, EstimateComesFromTheRowsDone) {
  using namespace std::chrono_literals;
  using Clock = BatchRunProgress::Clock;
  // Time starts at the clock's epoch, so each end in a case is an offset from the start of the
  // run.
  const Clock::time_point t0{};
  const struct {
    const char* what;
    int rows;
    std::vector<std::chrono::milliseconds> ends;  // when each ended row ended, from the start
    const char* text;
  } cases[] = {
      {"nothing ended: the mode's guess per row", 20, {}, "Sending 1 of 20, about 1 min left"},
      {"3.04 s a row so far", 200, {3040ms, 6080ms, 9120ms},
       "Sending 4 of 200, about 10 min left"},
      {"under a minute: seconds, rounded up", 20, {1000ms, 2000ms, 3000ms, 4500ms},
       "Sending 5 of 20, about 18 s left"},
      {"the last row", 3, {500ms, 1000ms}, "Sending 3 of 3, about 1 s left"},
      {"slow rows raise the estimate", 10, {1000ms, 10000ms}, "Sending 3 of 10, about 40 s left"},
  };
  for (const auto& c : cases) {
    // 3000 ms is the guess per row used until a row has ended. With 20 rows that gives 60 s, shown
    // as 1 min. The row being sent is counted as done + 1.
    BatchRunProgress progress(c.rows, 3000ms, t0);
    for (const auto end : c.ends) progress.RowEnded(t0 + end);
    EXPECT_EQ(BatchStatusText(English(), progress), c.text) << c.what;
  }
  // The third end is beyond the two rows, so the count of rows done stays at 2 and nothing
  // remains.
  BatchRunProgress done(2, 3000ms, t0);
  done.RowEnded(t0 + 1s);
  done.RowEnded(t0 + 2s);
  done.RowEnded(t0 + 3s);  // more ends than rows change nothing
  EXPECT_EQ(done.Done(), 2);
  EXPECT_EQ(done.Remaining(), 0ms);
  // Minutes are rounded to the nearest whole, with 90 s rounding up to 2 min. 59001 ms rounds up
  // to 60 s, so it reads as 1 min.
  EXPECT_EQ(DurationText(English(), 59001ms), "1 min");
  EXPECT_EQ(DurationText(English(), 89000ms), "1 min");
  EXPECT_EQ(DurationText(English(), 90000ms), "2 min");
}

}  // namespace
}  // namespace scanvale
