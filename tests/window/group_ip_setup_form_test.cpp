// The batch network dialog: its grid and controls, Assign from the octet fields, a static run
// and a DHCP run over scripted channels with each row's outcome, the DHCP question, the button
// states, the header sort, and Escape and the close box during a run.

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include "dialogs/scripted_prompts.h"
#include "language/apply_language.h"
#include "language/language.h"
#include "netconfig/group_ip_setup_form.h"
#include "support/fake_control_channel.h"

using namespace scanvale;
using scanvale::testing::FakeControlChannel;

namespace {

tComUnitInfo Device(int n, const char* idpw = "0") {
  const std::string ip = "198.18.1." + std::to_string(n);
  const std::string mac = "02:00:00:00:01:" + std::to_string(n);
  // Appending, not "M" + text: GCC 12 at -O3 takes that insert for an overlapping copy.
  return MakeRecord({{Field::model, std::string("M").append(std::to_string(n))},
                     {Field::proj, "IP-Cam"},
                     {Field::name, "cam"}, {Field::ip, ip}, {Field::trigger_port, "80"},
                     {Field::netmask, "255.255.255.0"}, {Field::gateway, "198.18.1.254"},
                     {Field::dns, "198.18.0.53"}, {Field::mac, mac}, {Field::dev, "7"},
                     {Field::idpw, idpw}, {Field::vendor, "Kestrilon"}});
}

// Devices 12, 11, 10 and an unselected 30; rows 1 to 3 selected.
struct Fixture {
  DeviceTable table;
  std::vector<tRowSelected> selection{{1, 1}, {1, 2}, {1, 3}};
  std::vector<std::string> replies;  // per channel opened, in order: a reply text or ""
  // Counts channels created so far and serves as the index into replies.
  int opened = 0;
  Fixture(const char* idpw = "0") {
    for (int n : {12, 11, 10, 30}) table.AddFoundDevice(Device(n, idpw));
  }
  // Fill loads the selected rows; the silence is cut to 20 ms so each unanswered row finishes
  // quickly; each new channel i is scripted with replies[i] if that text is non-empty and gets no
  // script otherwise.
  void Prepare(TGroupIpSetupForm& form) {
    form.Fill(table, selection);
    form.timing.oneAdapterSilence = std::chrono::milliseconds(20);
    form.channelFactory = [this]() -> std::unique_ptr<ControlChannel> {
      auto channel = std::make_unique<FakeControlChannel>();
      // Post-increment, so the first channel opened reads replies[0].
      const std::size_t i = static_cast<std::size_t>(opened++);
      if (i < replies.size() && !replies[i].empty())
        channel->script.push_back({{FakeControlChannel::Wire(replies[i])}});
      return channel;
    };
  }
};

// Reads a column top to bottom in the widget's current display order, so after a header sort it
// shows the sorted order.
QStringList Column(const TGroupIpSetupForm& form, int column) {
  QStringList cells;
  for (int r = 0; r < form.StringGrid1->rowCount(); ++r)
    cells << form.StringGrid1->item(r, column)->text();
  return cells;
}

}  // namespace

class GroupIpSetupFormTest : public QObject {
  Q_OBJECT

 private slots:
  void opensWithTheSelectedDevices();
  void octetFieldsFilterAndMoveOn();
  void assignThenStaticRunWritesEachOutcome();
  void dhcpCancelledThenConfirmed();
  void headerClicksSortBothWays();
  void escapeStopsAndTheCloseBoxClosesAtOnce();
  void captionsOfARunFitInEveryLanguage();
};

void GroupIpSetupFormTest::opensWithTheSelectedDevices() {
  Fixture f;
  TGroupIpSetupForm form;
  f.Prepare(form);
  form.show();
  QCOMPARE(form.objectName(), QString("GroupIpSetupForm"));
  QVERIFY(form.windowTitle().startsWith("Batch Network Setup"));
  for (const char* name : {"GroupBox1", "DHCPRadio", "StaticRadio", "ComboBox2", "Edit1", "Edit2",
                           "Edit3", "Edit4", "Button1", "StringGrid1", "Memo1", "Label1", "Edit5",
                           "Edit6", "ComboBox1", "Button2", "OKBtn", "CancelBtn"})
    QVERIFY2(form.findChild<QWidget*>(name) != nullptr, name);
  // The dialog shows only the three selected rows out of the four devices, in table order 12, 11,
  // 10; the memo below lists all four IPs in ascending order, the unselected 30 included.
  QCOMPARE(form.StringGrid1->columnCount(), 15);
  QCOMPARE(form.StringGrid1->rowCount(), 3);
  QVERIFY(!form.StringGrid1->isColumnHidden(6));
  QVERIFY(form.StringGrid1->isColumnHidden(7) && form.StringGrid1->isColumnHidden(14));
  QCOMPARE(form.StringGrid1->horizontalHeaderItem(3)->text(), QString("Static IP Allocation"));
  QCOMPARE(Column(form, 0), (QStringList{"1", "2", "3"}));
  QCOMPARE(Column(form, 2), (QStringList{"198.18.1.12", "198.18.1.11", "198.18.1.10"}));
  QCOMPARE(Column(form, 11).first(), QString("02:00:00:00:01:12"));
  QCOMPARE(form.Memo1->toPlainText(),
           QString("198.18.1.10\n198.18.1.11\n198.18.1.12\n198.18.1.30"));
  QVERIFY(form.StaticRadio->isChecked());
  // OK stays disabled until Assign has filled column 3.
  QVERIFY(!form.OKBtn->isEnabled() && form.CancelBtn->isEnabled() && form.Button1->isEnabled());
  QVERIFY(form.StaticRadio->toolTip().contains("\"Static IP Allocation\""));
  QVERIFY(form.Button2->text().startsWith("Send API Cmd"));
  QVERIFY(form.ComboBox1->currentText().startsWith("NoChange"));
  QCOMPARE(form.ComboBox2->currentText(), QString("IP"));
}

void GroupIpSetupFormTest::octetFieldsFilterAndMoveOn() {
  Fixture f;
  TGroupIpSetupForm form;
  f.Prepare(form);
  form.show();
  // The window must be active before typing, or the key events never reach the focused field.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.Edit1->setFocus();
  // The letter is dropped, leaving "19"; the period then inserts nothing and moves focus on to
  // Edit2.
  QTest::keyClicks(form.Edit1, "1a9");
  QCOMPARE(form.Edit1->text(), QString("19"));
  QTest::keyClick(form.Edit1, Qt::Key_Period);
  QCOMPARE(form.Edit1->text(), QString("19"));
  QTRY_VERIFY(form.Edit2->hasFocus());
  QTest::keyClicks(form.Edit2, "1234");
  QCOMPARE(form.Edit2->text(), QString("123"));  // three characters at most
  // Changing the address kind clears the octet fields.
  form.ComboBox2->setCurrentIndex(1);             // "Gateway"
  QVERIFY(form.Edit1->text().isEmpty() && form.Edit2->text().isEmpty());
}

void GroupIpSetupFormTest::assignThenStaticRunWritesEachOutcome() {
  ScriptedPrompts prompts;
  // Devices with idpw "1" need credentials; the single scripted sign-in answer serves all three
  // rows, as column 14 shows below.
  Fixture f("1");
  // Replies in channel order: channel 0 gets no script and its row ends "Successfully allocated.",
  // ErrorIDPW gives the password error and ErrorCmd gives "Command Error.".
  f.replies = {"", "Kestrilon,03,ErrorIDPW,198.18.1.11,02:00:00:00:01:11",
               "Kestrilon,03,ErrorCmd,198.18.1.10,02:00:00:00:01:10"};
  prompts.signInAnswers.push_back({true, {"root", "pw1", true}});
  TGroupIpSetupForm form;
  f.Prepare(form);
  form.show();
  form.Edit1->setText("198");
  form.Edit2->setText("18");
  form.Edit3->setText("1");
  form.Edit4->setText("10");
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  // 10, 11 and 12 are the devices' own, 30 is taken too.
  QCOMPARE(Column(form, 3), (QStringList{"198.18.1.13", "198.18.1.14", "198.18.1.15"}));
  QVERIFY(form.OKBtn->isEnabled());

  QSignalSpy finished(&form, &TGroupIpSetupForm::runFinished);
  // The sign-in prompt comes during the click itself, before the run is reported as running.
  QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  QCOMPARE(prompts.signIns.size(), std::size_t(1));
  QVERIFY(form.Running());
  QVERIFY(!form.OKBtn->isEnabled() && !form.DHCPRadio->isEnabled());
  QVERIFY(form.CancelBtn->isEnabled());  // as the Stop
  QCOMPARE(form.CancelBtn->text().trimmed(), QString("Stop"));
  QVERIFY(!form.Button2->isEnabled());  // no API command races the run for column 3
  // runFinished fires once the three rows are done; the wait is capped at 5 s.
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
  QCOMPARE(Column(form, 3), (QStringList{"Successfully allocated.", "Username or password Error.",
                                         "Command Error."}));
  QCOMPARE(Column(form, 14), (QStringList{"root:pw1", "root:pw1", "root:pw1"}));
  QCOMPARE(prompts.messages.back().text,
           QString("Control package sent.\nPlease try to re-search the device after one minute."));
  QVERIFY(form.OKBtn->isEnabled() && !form.CancelBtn->isEnabled() && form.Button2->isEnabled());
  QCOMPARE(form.CancelBtn->text().trimmed(), QString("Cancel"));
  // One channel per row.
  QCOMPARE(f.opened, 3);
  QTest::mouseClick(form.OKBtn, Qt::LeftButton);  // after the run OK closes
  QVERIFY(!form.isVisible());
}

void GroupIpSetupFormTest::dhcpCancelledThenConfirmed() {
  ScriptedPrompts prompts;
  // The answers are used in order: the first DHCP question is cancelled, the second confirmed.
  prompts.messageAnswers = {Prompts::Answer::Cancel, Prompts::Answer::Ok};
  Fixture f;
  TGroupIpSetupForm form;
  f.Prepare(form);
  form.show();
  form.Edit1->setText("198");
  form.Edit2->setText("18");
  form.Edit3->setText("1");
  form.Edit4->setText("100");
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  // Cancelling the question still switches to DHCP mode: the assigned addresses are blanked, the
  // header changes, Assign is disabled and no channel is opened.
  QTest::mouseClick(form.DHCPRadio, Qt::LeftButton);
  QCOMPARE(prompts.messages.size(), std::size_t(1));
  QCOMPARE(prompts.messages[0].caption, QString("Notice!"));
  QCOMPARE(prompts.messages[0].buttons, Prompts::Buttons::OkCancel);
  QCOMPARE(Column(form, 3), (QStringList{"", "", ""}));
  QCOMPARE(form.StringGrid1->horizontalHeaderItem(3)->text(), QString("DHCP Allocation Status"));
  QVERIFY(!form.Button1->isEnabled() && form.OKBtn->isEnabled());
  QCOMPARE(f.opened, 0);

  // The chosen mode's button does not ask again; a change of mode does.
  QTest::mouseClick(form.DHCPRadio, Qt::LeftButton);
  QCOMPARE(prompts.messages.size(), std::size_t(1));
  // Going back to Static and then to DHCP counts as a change of mode, so the question is asked
  // again.
  QTest::mouseClick(form.StaticRadio, Qt::LeftButton);
  // The spy comes before the DHCP click, because a confirmed answer starts the run at once without
  // the OK button.
  QSignalSpy finished(&form, &TGroupIpSetupForm::runFinished);
  QTest::mouseClick(form.DHCPRadio, Qt::LeftButton);
  QCOMPARE(prompts.messages.size(), std::size_t(2));
  QVERIFY(!form.StaticRadio->isEnabled() && !form.OKBtn->isEnabled());
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
  QCOMPARE(Column(form, 3), (QStringList{"Successfully allocated.", "Successfully allocated.",
                                         "Successfully allocated."}));
  // Devices with idpw "0" run without a sign-in prompt.
  QVERIFY(prompts.signIns.empty());  // no device asks for credentials
  // After a DHCP run, StaticRadio stays disabled.
  QVERIFY(form.OKBtn->isEnabled() && !form.StaticRadio->isEnabled());
}

void GroupIpSetupFormTest::headerClicksSortBothWays() {
  Fixture f;
  TGroupIpSetupForm form;
  f.Prepare(form);
  form.show();
  QHeaderView* header = form.StringGrid1->horizontalHeader();
  // The click lands 5 px inside column 2's header section; the first click sorts IPs ascending,
  // the second descending.
  const int x = header->sectionViewportPosition(2) + 5;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
  QCOMPARE(Column(form, 2), (QStringList{"198.18.1.10", "198.18.1.11", "198.18.1.12"}));
  // The numbers in column 0 stay 1 to 3 in display order after the sort.
  QCOMPARE(Column(form, 0), (QStringList{"1", "2", "3"}));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
  QCOMPARE(Column(form, 2), (QStringList{"198.18.1.12", "198.18.1.11", "198.18.1.10"}));
}

void GroupIpSetupFormTest::escapeStopsAndTheCloseBoxClosesAtOnce() {
  ScriptedPrompts prompts;
  Fixture f;
  auto form = std::make_unique<TGroupIpSetupForm>();
  f.Prepare(*form);
  // At 400 ms per row the three rows take well over a second, so the one-second check below means
  // something.
  form->timing.oneAdapterSilence = std::chrono::milliseconds(400);  // each row listens this long
  form->show();
  form->Edit1->setText("198");
  form->Edit2->setText("18");
  form->Edit3->setText("1");
  form->Edit4->setText("100");
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  QTest::mouseClick(form->OKBtn, Qt::LeftButton);
  // Waits until the first row is being sent, so Escape and close happen in mid-run.
  QTRY_VERIFY_WITH_TIMEOUT(form->Label3->text().startsWith("Sending 1 of 3"), 5000);

  QTest::keyClick(form.get(), Qt::Key_Escape);  // the Stop, not a close
  QVERIFY(form->isVisible());
  QVERIFY(form->StopRequested());
  // After a stop is requested, the Stop button is disabled.
  QVERIFY(!form->CancelBtn->isEnabled());

  QElapsedTimer clock;
  clock.start();
  // Closing during a run must not wait for the row's 400 ms of listening.
  QVERIFY(form->close());  // the close box: stops and closes without waiting for the row
  QVERIFY(!form->isVisible());
  form.reset();
  QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
  // Pending events get time to run, so a late notice would show up in messages.
  QTest::qWait(50);
  QVERIFY(prompts.messages.empty());  // no notice after the window went
}

void GroupIpSetupFormTest::captionsOfARunFitInEveryLanguage() {
  // The language in use is saved and restored at the end, so later tests see the same one.
  const int before = Lang().CurrentIndex();
  for (const int language : {0, 1, 2}) {
    Lang().SetCurrent(language);
    Lang().LoadMessages(Lang().CurrentName());
    TGroupIpSetupForm form;
    // The captions of a run are set with wide sample values, "200 of 200" and "59 min", to test
    // the worst case in each of the three languages.
    form.CancelBtn->setText(TableCaption(Msg::Stop));
    form.Label3->setText(QString::fromStdString(
        FillMessage(Messages().Text(Msg::SendingRowOfRows), {"200", "200", "59 min"})));
    // Each control must be at least as wide as its size hint in every language, or its text would
    // be cut.
    for (QWidget* control : {static_cast<QWidget*>(form.Button3), static_cast<QWidget*>(form.CancelBtn),
                             static_cast<QWidget*>(form.Label3)})
      QVERIFY2(control->width() >= control->sizeHint().width(),
               qPrintable(QString::fromStdString(Lang().CurrentName()) + ' ' +
                          control->objectName()));
    // Button3 must stay within the grid's right edge and must not overlap Label3.
    QVERIFY(form.Button3->geometry().right() < form.StringGrid1->geometry().right() + 1);
    QVERIFY(!form.Button3->geometry().intersects(form.Label3->geometry()));
  }
  Lang().SetCurrent(before);
  Lang().LoadMessages(Lang().CurrentName());
}

// QTEST_MAIN supplies main, creates the application and runs these slots in declaration order.
QTEST_MAIN(GroupIpSetupFormTest)
#include "group_ip_setup_form_test.moc"
