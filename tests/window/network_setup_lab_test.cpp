// Network Setup from the main window against a simulated site: one device gets a new address
// through the dialog and the next search shows it; wrong credentials are reported; a batch gets
// serial addresses with an outcome in every row.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <utility>

#include "dialogs/scripted_prompts.h"
#include "mainwindow/device_grid_widget.h"
#include "mainwindow/main_form.h"
#include "netconfig/group_ip_setup_form.h"
#include "netconfig/net_form.h"
#include "protocol/control_package.h"
#include "support/devsim.h"
#include "support/lab_guard.h"

using namespace scanvale;

namespace {

// Builds one device record whose model, name, last address byte and last MAC field all come from
// n; n = 11 gives KC-11, Cam11 and 198.18.1.11. credentials is pasted in as JSON text, so it must
// be a complete object.
std::string Device(int n, const char* credentials) {
  const std::string k = std::to_string(n);
  return R"({"model": "KC-)" + k + R"(", "proj": "IP-Cam", "name": "Cam)" + k +
         R"(", "ip": "198.18.1.)" + k + R"(", "trigger_port": "80", "netmask": "255.255.255.0",
          "gateway": "198.18.1.254", "dns": "198.18.1.254", "mac": "00:0F:7C:01:00:)" + k +
         R"(", "dev": "cam", "note": "n", "idpw": "1", "vendor": "Kestrilon", "link": 0,
          "credentials": )" + credentials + "}";
}

// Three devices, n from 10 to 12, with a comma before each but the first so the array stays valid
// JSON; all share the same credentials.
std::string Site() {
  std::string site = R"({"devices": [)";
  for (int n = 10; n < 13; ++n) {
    if (n > 10) site += ",";
    site += Device(n, R"({"id": "admin", "password": "8629"})");
  }
  return site + "]}";
}

// The spy is made before the click so the signal cannot be missed; false after 30 seconds without
// it.
bool Search(TMainForm& form) {
  QSignalSpy finished(&form, &TMainForm::searchFinished);
  form.Button1Click();
  return finished.wait(30000);
}

// Scans the form's model grid from row 1, skipping row 0, and returns the row whose IP column
// equals ip, or -1; that row number is what the tests put into m_SelectedRows and m_CurrentRow.
int RowOf(TMainForm& form, const QString& ip) {
  for (int r = 1; r < form.m_State.table.grid.RowCount(); ++r)
    if (QString::fromStdString(form.m_State.table.grid.Cell(kColIp, r)) == ip) return r;
  return -1;
}

// Reads the dialog's QTableWidget, which counts rows from 0, unlike the model grid that RowOf
// walks.
QStringList Column(const TGroupIpSetupForm& dialog, int column) {
  QStringList cells;
  for (int r = 0; r < dialog.StringGrid1->rowCount(); ++r)
    cells << dialog.StringGrid1->item(r, column)->text();
  return cells;
}

// Matches UDP records whose decoded text holds both the ,03, and ,dhcp, fields.
bool IsDhcpPackage(const testing::DevSimRecord& record) {
  const std::string text = DecodeWire(record.bytes);
  return record.proto == "udp" && text.find(",03,") != std::string::npos &&
         text.find(",dhcp,") != std::string::npos;
}

// Runs `drive` on the modal dialog that the command opens, once it is up.
template <typename Dialog, typename Drive>
void WhenShown(Drive drive) {
  // NetworkSetup1Click blocks in the dialog's modal loop, so the check runs on a timer inside that
  // loop: first after 50 ms, then again on every pass until a modal widget of type Dialog is
  // active. drive is copied into each timer, so whatever it captures by reference must outlive the
  // dialog.
  QTimer::singleShot(50, [drive] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(0, [drive] { WhenShown<Dialog>(drive); });
      return;
    }
    drive(*dialog);
  });
}

}  // namespace

// Each test builds its own simulator, prompts and form on the stack; only the APPDATA directory is
// shared.
class NetworkSetupLabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void oneDeviceGetsANewAddress();
  void aBatchGetsSerialAddresses();
  void batchModeButtonsActOnlyOnAChange();

 private:
  QTemporaryDir appdata_;
};

void NetworkSetupLabTest::initTestCase() {
  if (!testing::InsideLab()) QFAIL("refusing to open sockets outside a lab (scripts/lab run)");
  QVERIFY(appdata_.isValid());
  qputenv("APPDATA", appdata_.path().toLocal8Bit());
}

void NetworkSetupLabTest::oneDeviceGetsANewAddress() {
  testing::DevSim sim(Site());
  QVERIFY(sim.running());
  ScriptedPrompts prompts;
  // Used in order: the first dialog run signs in with the wrong password and gets the error
  // message, the second with the right one and gets the control-package notice.
  prompts.signInAnswers.push_back({true, {"admin", "wrong", false}});
  prompts.signInAnswers.push_back({true, {"admin", "8629", false}});
  TMainForm form;
  form.FormCreate();
  form.show();
  form.ComboBox3->setCurrentIndex(form.ComboBox3->findText("198.18.1.1"));
  QVERIFY(Search(form));
  const int row = RowOf(form, "198.18.1.11");
  QVERIFY(row > 0);
  form.m_Grid.m_SelectedRows = {{1, row}};
  form.m_Grid.m_CurrentRow = row;

  for (const char* attempt : {"wrong", "right"}) {
    bool driven = false;
    // Must be scheduled before NetworkSetup1Click, as nothing after that call runs while the
    // dialog is open; driven fails the pass, named by attempt, if the dialog never showed.
    WhenShown<TNetForm>([&](TNetForm& dialog) {
      driven = true;
      dialog.RadioButtonStatic->click();
      dialog.LabeledEditIP->setText("198.18.1.111");
      dialog.BtnApplyClick();
    });
    form.NetworkSetup1Click();  // returns when the dialog has reported and closed
    QVERIFY2(driven, attempt);
  }
  QCOMPARE(prompts.messages.size(), std::size_t(2));
  QCOMPARE(prompts.messages[0].text,
           QString("Username or password Error.\nPlease check username & password."));
  QCOMPARE(prompts.messages[1].text,
           QString("Control package sent.\nPlease try to re-search the device after one minute."));

  QVERIFY(Search(form));
  QVERIFY(RowOf(form, "198.18.1.111") > 0);
  QCOMPARE(RowOf(form, "198.18.1.11"), -1);
}

void NetworkSetupLabTest::aBatchGetsSerialAddresses() {
  testing::DevSim sim(Site());
  QVERIFY(sim.running());
  ScriptedPrompts prompts;
  prompts.signInAnswers.push_back({true, {"admin", "8629", false}});
  TMainForm form;
  form.FormCreate();
  form.show();
  form.ComboBox3->setCurrentIndex(form.ComboBox3->findText("198.18.1.1"));
  QVERIFY(Search(form));
  form.m_Grid.m_SelectedRows = {{1, 1}, {1, 2}, {1, 3}};

  QStringList outcomes;
  WhenShown<TGroupIpSetupForm>([&](TGroupIpSetupForm& dialog) {
    dialog.Edit1->setText("198");
    dialog.Edit2->setText("18");
    dialog.Edit3->setText("1");
    dialog.Edit4->setText("50");
    dialog.Button1->click();
    // Connected before OKBtn starts the run; when runFinished comes, the outcome column is read
    // and the second OK click, which closes the dialog, is deferred until after the signal's
    // handlers.
    QObject::connect(&dialog, &TGroupIpSetupForm::runFinished, &dialog, [&dialog, &outcomes] {
      for (int r = 0; r < dialog.StringGrid1->rowCount(); ++r)
        outcomes << dialog.StringGrid1->item(r, 3)->text();
      QTimer::singleShot(0, &dialog, [&dialog] { dialog.OKBtn->click(); });
    });
    dialog.OKBtn->click();
  });
  form.NetworkSetup1Click();
  QCOMPARE(outcomes, QStringList(3, "Successfully allocated."));
  QVERIFY(Search(form));
  for (const char* ip : {"198.18.1.50", "198.18.1.51", "198.18.1.52"}) QVERIFY2(RowOf(form, ip) > 0, ip);
}

// A click on the radio button of the mode already chosen does nothing: before a static run it
// keeps Assign's addresses, after one the outcomes, and after a DHCP run it neither asks nor
// sends DHCP to the devices a second time.
void NetworkSetupLabTest::batchModeButtonsActOnlyOnAChange() {
  testing::DevSim sim(Site());
  QVERIFY(sim.running());
  ScriptedPrompts prompts;
  // One answer for the static run and one for the DHCP run; the count check at the end shows no
  // third sign-in was asked.
  prompts.signInAnswers.push_back({true, {"admin", "8629", false}});
  prompts.signInAnswers.push_back({true, {"admin", "8629", false}});
  TMainForm form;
  form.FormCreate();
  form.show();
  form.ComboBox3->setCurrentIndex(form.ComboBox3->findText("198.18.1.1"));
  QVERIFY(Search(form));
  form.m_Grid.m_SelectedRows = {{1, 1}, {1, 2}, {1, 3}};

  QStringList assigned, outcomes;
  WhenShown<TGroupIpSetupForm>([&](TGroupIpSetupForm& dialog) {
    dialog.Edit1->setText("198");
    dialog.Edit2->setText("18");
    dialog.Edit3->setText("1");
    dialog.Edit4->setText("60");
    dialog.Button1->click();
    // StaticRadio is clicked while static is already chosen, so column 3 keeps Assign's addresses
    // .60 to .62.
    dialog.StaticRadio->click();
    assigned = Column(dialog, 3);
    QObject::connect(&dialog, &TGroupIpSetupForm::runFinished, &dialog, [&dialog, &outcomes] {
      QTimer::singleShot(0, &dialog, [&dialog, &outcomes] {
        // Clicked again after the run: the column keeps the outcomes instead of being refilled.
        dialog.StaticRadio->click();
        outcomes = Column(dialog, 3);
        dialog.OKBtn->click();
      });
    });
    dialog.OKBtn->click();
  });
  form.NetworkSetup1Click();
  QCOMPARE(assigned, (QStringList{"198.18.1.60", "198.18.1.61", "198.18.1.62"}));
  QCOMPARE(outcomes, QStringList(3, "Successfully allocated."));

  QVERIFY(Search(form));
  form.m_Grid.m_SelectedRows = {{1, 1}, {1, 2}, {1, 3}};
  const std::size_t shownBefore = prompts.messages.size();
  outcomes.clear();
  bool stillRunning = true;
  bool clickedAgain = false;
  WhenShown<TGroupIpSetupForm>([&](TGroupIpSetupForm& dialog) {
    QObject::connect(&dialog, &TGroupIpSetupForm::runFinished, &dialog, [&] {
      // std::exchange returns the old value: the first runFinished sees false and goes on, any
      // later one finds true and returns.
      if (std::exchange(clickedAgain, true)) return;  // the end of a second run, if any
      QTimer::singleShot(0, &dialog, [&] {
        outcomes = Column(dialog, 3);
        dialog.DHCPRadio->click();
        // Had the click started a second run, the dialog would close only after it.
        stillRunning = !QTest::qWaitFor([&] { return !dialog.Running(); }, 20000);
        dialog.OKBtn->click();
      });
    });
    dialog.DHCPRadio->click();  // asks, signs in and runs
  });
  form.NetworkSetup1Click();
  QVERIFY(!stillRunning);
  QCOMPARE(outcomes, QStringList(3, "Successfully allocated."));
  // The question once, then the closing notice of the one run.
  QCOMPARE(prompts.messages.size(), shownBefore + 2);
  QVERIFY(prompts.messages[shownBefore].text.startsWith("DHCP will automatically allocate"));
  QCOMPARE(prompts.signIns.size(), std::size_t(2));  // the static run's and the DHCP run's
  // Asks for four DHCP records within two seconds while three are expected, so a repeat send from
  // the second click would show up as a fourth.
  const auto dhcp = sim.WaitForRecords(4, std::chrono::seconds(2), IsDhcpPackage);
  QCOMPARE(dhcp.size(), std::size_t(3));
}

QTEST_MAIN(NetworkSetupLabTest)
#include "network_setup_lab_test.moc"
