// Long runs against a simulated site, as an installer watches them: the batch dialog's status
// line, the grid that follows the row being sent, the Stop; the main window's result line
// counting a version query, and closing the window while silent devices hold that query.

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

#include "dialogs/scripted_prompts.h"
#include "language/apply_language.h"
#include "mainwindow/device_grid_widget.h"
#include "mainwindow/main_form.h"
#include "netconfig/group_ip_setup_form.h"
#include "netconfig/udp_control_channel.h"
#include "protocol/control_package.h"
#include "support/devsim.h"
#include "support/lab_guard.h"

using namespace scanvale;

namespace {

constexpr int kCameras = 20;

// Twenty cameras on the first segment; two more on the second whose web interface reads
// requests and never answers.
std::string Site() {
  std::string site = R"({"devices": [)";
  for (int k = 0; k < kCameras; ++k) {
    const std::string n = std::to_string(20 + k);
    site += R"({"model": "KC-)" + n + R"(", "proj": "IP-Cam", "name": "Cam)" + n +
            R"(", "ip": "198.18.1.)" + n + R"(", "trigger_port": "80", "netmask": "255.255.255.0",
             "gateway": "198.18.1.254", "dns": "198.18.1.254", "mac": "00:0F:7C:03:00:)" + n +
            R"(", "idpw": "0", "link": 0, "web": {"firmware": "V)" + n + R"("}},)";
  }
  for (int k = 0; k < 2; ++k) {
    const std::string n = std::to_string(70 + k);
    site += R"({"model": "KS-)" + n + R"(", "proj": "IP-Cam", "name": "Quiet)" + n +
            R"(", "ip": "198.18.2.)" + n + R"(", "trigger_port": "80", "netmask": "255.255.255.0",
             "mac": "00:0F:7C:03:01:)" + n + R"(", "link": 1, "web": {"mode": "silent"}})" +
            (k == 0 ? "," : "");
  }
  return site + "]}";
}

template <class Done>
bool WaitFor(Done done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QTest::qWait(5);
  return done();
}

QString Cell(QTableWidget* grid, int row, int col) {
  QTableWidgetItem* item = grid->item(row - 1, col);
  return item ? item->text() : QString();
}

// The set-network packages the simulator received since `since`.
int PackagesSince(const testing::DevSim& sim, double since) {
  int count = 0;
  for (const testing::DevSimRecord& r : sim.Records())
    if (r.t >= since && r.proto == "udp" && r.dst.ends_with(":6666") &&
        std::string(DecodeWire(r.bytes).c_str()).find(",03,") != std::string::npos)
      ++count;
  return count;
}

bool RowVisible(QTableWidget* grid, int row) {
  const QRect cell = grid->visualItemRect(grid->item(row - 1, 0));
  return grid->viewport()->rect().contains(cell);
}

}  // namespace

class BatchRunLabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void aStoppedRunSendsNoMoreAndSaysSo();
  void theStatusLineCountsAndTheGridFollows();
  void closingDuringAVersionQueryOfSilentDevicesIsQuick();

 private:
  void Search(const char* adapter);
  // A batch dialog over every camera row, one adapter, quick rows, addresses assigned from
  // 198.18.1.`first`.
  std::unique_ptr<TGroupIpSetupForm> OpenBatch(int first);

  QTemporaryDir appdata_;
  std::unique_ptr<testing::DevSim> sim_;
  std::unique_ptr<ScriptedPrompts> prompts_;
  std::unique_ptr<TMainForm> form_;
};

void BatchRunLabTest::initTestCase() {
  if (!testing::InsideLab()) QFAIL("refusing to open sockets outside a lab (scripts/lab run)");
  QVERIFY(appdata_.isValid());
  qputenv("APPDATA", appdata_.path().toLocal8Bit());
}

void BatchRunLabTest::init() {
  sim_ = std::make_unique<testing::DevSim>(Site());
  QVERIFY(sim_->running());
  prompts_ = std::make_unique<ScriptedPrompts>();
  form_ = std::make_unique<TMainForm>();
  form_->FormCreate();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void BatchRunLabTest::cleanup() {
  form_.reset();
  prompts_.reset();
  sim_.reset();
}

void BatchRunLabTest::Search(const char* adapter) {
  QComboBox* box = form_->ComboBox3;
  const int index = adapter ? box->findText(adapter) : box->count() - 1;  // else all adapters
  box->setCurrentIndex(index);
  box->setEditText(box->itemText(index));
  QSignalSpy finished(form_.get(), &TMainForm::searchFinished);
  form_->Button1Click();
  QVERIFY(finished.wait(30000));
}

std::unique_ptr<TGroupIpSetupForm> BatchRunLabTest::OpenBatch(int first) {
  std::vector<tRowSelected> selection;
  for (int row = 1; row < form_->m_State.table.grid.RowCount(); ++row)
    selection.push_back({1, row});
  auto dialog = std::make_unique<TGroupIpSetupForm>(form_.get());
  ChannelSettings channel;
  channel.netCards = form_->m_NetCards;
  channel.adapterItemIndex = form_->ComboBox3->currentIndex();
  channel.adapterText = "198.18.1.1";
  dialog->channelFactory = [channel] { return MakeUdpControlChannel(channel); };
  dialog->adapterMode = AdapterMode::kOneAdapter;
  dialog->timing.oneAdapterSilence = std::chrono::milliseconds(150);
  dialog->Fill(form_->m_State.table, selection);
  dialog->show();
  dialog->Edit1->setText("198");
  dialog->Edit2->setText("18");
  dialog->Edit3->setText("1");
  dialog->Edit4->setText(QString::number(first));
  dialog->Button1Click();
  return dialog;
}

void BatchRunLabTest::aStoppedRunSendsNoMoreAndSaysSo() {
  Search("198.18.1.1");
  QCOMPARE(form_->StringGrid1->rowCount(), kCameras);
  auto dialog = OpenBatch(100);
  const double since = testing::SteadySeconds();
  QSignalSpy finished(dialog.get(), &TGroupIpSetupForm::runFinished);
  dialog->OKBtnClick();
  QCOMPARE(dialog->CancelBtn->text().trimmed(), MsgText(Msg::Stop));
  QVERIFY(dialog->CancelBtn->isEnabled());
  QVERIFY(WaitFor([&] { return dialog->Label3->text().startsWith("Sending 3 of 20, about "); },
                  20000));
  QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
  QVERIFY(!dialog->CancelBtn->isEnabled());  // stopping: the current row still ends
  QVERIFY(dialog->isVisible());
  QVERIFY(finished.wait(20000));

  for (int row = 1; row <= kCameras; ++row)
    QCOMPARE(Cell(dialog->StringGrid1, row, 3),
             row <= 3 ? QString("Successfully allocated.") : QString("Not sent."));
  QVERIFY(WaitFor([&] { return PackagesSince(*sim_, since) >= 3; }, 3000));
  QTest::qWait(300);
  QCOMPARE(PackagesSince(*sim_, since), 3);
  QCOMPARE(prompts_->messages.size(), std::size_t(1));
  QCOMPARE(prompts_->messages[0].text,
           QString("Control package sent.\nPlease try to re-search the device after one minute."));
  // The buttons of any finished static run; the caption is Cancel again.
  QCOMPARE(dialog->CancelBtn->text().trimmed(), QString("Cancel"));
  QVERIFY(!dialog->CancelBtn->isEnabled());
  QVERIFY(dialog->OKBtn->isEnabled());
  QVERIFY(!dialog->DHCPRadio->isEnabled());
  QVERIFY(dialog->Label3->text().isEmpty());
}

void BatchRunLabTest::theStatusLineCountsAndTheGridFollows() {
  Search("198.18.1.1");
  auto dialog = OpenBatch(150);
  QSignalSpy finished(dialog.get(), &TGroupIpSetupForm::runFinished);
  QStringList lines;
  const QRegularExpression line("^Sending (\\d+) of 20, about \\d+ s left$");
  dialog->OKBtnClick();
  bool followed = true;
  bool scrolledAway = false;
  while (finished.isEmpty()) {
    const QString text = dialog->Label3->text();
    if (!text.isEmpty() && (lines.isEmpty() || lines.back() != text)) {
      lines << text;
      const QRegularExpressionMatch m = line.match(text);
      QVERIFY2(m.hasMatch(), qPrintable(text));
      const int row = m.captured(1).toInt();
      followed = followed && RowVisible(dialog->StringGrid1, row);
      if (row == 15 && !scrolledAway) {  // the user looks at the top meanwhile
        dialog->StringGrid1->verticalScrollBar()->setValue(0);
        scrolledAway = true;
      }
    }
    QTest::qWait(2);
    QVERIFY2(lines.size() < 100, "the run does not end");
  }
  QVERIFY(followed);
  QVERIFY(scrolledAway);
  QVERIFY(dialog->StringGrid1->verticalScrollBar()->value() > 0);
  QVERIFY(RowVisible(dialog->StringGrid1, kCameras));
  // Every row announced once, in order.
  QStringList rows;
  for (const QString& text : lines) rows << line.match(text).captured(1);
  QStringList expected;
  for (int row = 1; row <= kCameras; ++row) expected << QString::number(row);
  QCOMPARE(rows, expected);
  for (int row = 1; row <= kCameras; ++row)
    QCOMPARE(Cell(dialog->StringGrid1, row, 3), QString("Successfully allocated."));
}

void BatchRunLabTest::closingDuringAVersionQueryOfSilentDevicesIsQuick() {
  Search(nullptr);
  const int devices = kCameras + 2;
  QCOMPARE(form_->StringGrid1->rowCount(), devices);
  prompts_->signInAnswers.push_back({true, {"admin", "8629", false}});
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  QCOMPARE(form_->Label1->text(), QString("0 of %1 done").arg(devices));
  // The cameras answer at once; the two silent ones would hold the run for seconds.
  QVERIFY(WaitFor([&] { return form_->Label1->text() == QString("%1 of %2 done").arg(kCameras).arg(devices); },
                  10000));
  QVERIFY(form_->MaintenanceRunning());

  const QString settings = appdata_.path() + "/Scanvale/setting.xml";
  QVERIFY(QFile::remove(settings));
  QElapsedTimer clock;
  clock.start();
  QVERIFY(form_->close());
  form_.reset();
  QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed()) + " ms"));
  QVERIFY(QFileInfo::exists(settings));  // written as at every close
}

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  BatchRunLabTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "batch_run_lab_test.moc"
