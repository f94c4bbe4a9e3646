// Long runs against a simulated site, as an installer watches them: the batch dialog's status
// line, the grid that follows the row being sent, the Stop, the outcome saved as CSV; the main
// window's result line counting a version query, closing the window while silent devices hold
// that query, and the grid exported as the command line prints it.

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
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

// Number of cameras on the first segment; the silent devices are counted separately.
constexpr int kCameras = 20;

// Twenty cameras on the first segment; two more on the second whose web interface reads
// requests and never answers.
std::string Site() {
  std::string site = R"({"devices": [)";
  for (int k = 0; k < kCameras; ++k) {
    const std::string n = std::to_string(20 + k);
    // For k == 1 the model and the name get a blank and a quoted B, written as escaped quotes in
    // the JSON, so exports must carry quotes through.
    const std::string tag = k == 1 ? " \\\"B\\\"" : "";  // a spreadsheet must get it back whole
    site += R"({"model": "KC-)" + n + tag + R"(", "proj": "IP-Cam", "name": "Cam)" + n + tag +
            R"(", "ip": "198.18.1.)" + n + R"(", "trigger_port": "80", "netmask": "255.255.255.0",
             "gateway": "198.18.1.254", "dns": "198.18.1.254", "mac": "00:0F:7C:03:00:)" + n +
            R"(", "idpw": "0", "link": 0, "web": {"firmware": "V)" + n + R"("}},)";
  }
  // The two silent devices sit on 198.18.2.x with link 1; a search of the first adapter finds only
  // the cameras, while a search of every adapter finds all 22 devices.
  for (int k = 0; k < 2; ++k) {
    const std::string n = std::to_string(70 + k);
    site += R"({"model": "KS-)" + n + R"(", "proj": "IP-Cam", "name": "Quiet)" + n +
            R"(", "ip": "198.18.2.)" + n + R"(", "trigger_port": "80", "netmask": "255.255.255.0",
             "mac": "00:0F:7C:03:01:)" + n + R"(", "link": 1, "web": {"mode": "silent"}})" +
            (k == 0 ? "," : "");
  }
  // A relay host's page lists two cameras and two devices whose texts hold a comma and a
  // double quote (the control package cannot carry a comma).
  site +=
      "], \"relay_pages\": [{\"ip\": \"198.18.1.250\", \"link\": 0,"
      " \"devices\": [\"Cam20\", \"Cam22\"], \"rows\": ["
      "[\"KC-90, dome\", \"IP-Cam\", \"Door, left\", \"198.18.1.90\", \"80\","
      " \"255.255.255.0\", \"00:0F:7C:03:02:90\"],"
      "[\"KC-91 \\\"B\\\"\", \"IP-Cam\", \"Hall \\\"B\\\"\", \"198.18.1.91\","
      " \"80\", \"255.255.255.0\", \"00:0F:7C:03:02:91\"]]}]}";
  return site;
}

template <class Done>
bool WaitFor(Done done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QTest::qWait(5);
  return done();
}

QString Cell(QTableWidget* grid, int row, int col) {
  // Rows are counted from 1, as the dialog numbers them; a cell with no item reads as empty.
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

// RFC 4180: fields split at commas, quoted fields with doubled quotes, CR LF record ends.
std::vector<QStringList> ParseCsv(const QString& text) {
  std::vector<QStringList> records;
  QStringList record;
  QString field;
  bool quoted = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // Inside quotes, a doubled quote is one literal quote.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record << field;
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      record << field;
      records.push_back(record);
      record.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
  }
  return records;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Arguments are split at single blanks, so none may contain a blank; an empty array means the
// program did not finish within 30 s.
QByteArray RunCli(const QString& args) {
  QProcess cli;
  cli.start(QStringLiteral(SCANVALE_BINARY_DIR "/src/cli/scanvale-cli"), args.split(' '));
  if (!cli.waitForFinished(30000)) return {};
  return cli.readAllStandardOutput();
}

bool RowVisible(QTableWidget* grid, int row) {
  // True only when the row's first cell lies wholly inside the grid's viewport.
  const QRect cell = grid->visualItemRect(grid->item(row - 1, 0));
  return grid->viewport()->rect().contains(cell);
}

}  // namespace

// Each test gets a fresh simulator, scripted prompts and main window from init; cleanup destroys
// them in reverse order.
class BatchRunLabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void aStoppedRunSendsNoMoreAndSaysSo();
  void theStatusLineCountsAndTheGridFollows();
  void closingDuringAVersionQueryOfSilentDevicesIsQuick();
  void theGridExportsAsTheCommandLinePrintsIt();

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
  // Settings go to the temporary folder for the whole run; the close test removes setting.xml
  // there and expects it back.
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
  // A null adapter selects the last entry of the box, which searches every adapter.
  const int index = adapter ? box->findText(adapter) : box->count() - 1;  // else all adapters
  box->setCurrentIndex(index);
  box->setEditText(box->itemText(index));
  // The spy exists before the click, so a finish emitted during the click still counts.
  QSignalSpy finished(form_.get(), &TMainForm::searchFinished);
  form_->Button1Click();
  QVERIFY(finished.wait(30000));
}

std::unique_ptr<TGroupIpSetupForm> BatchRunLabTest::OpenBatch(int first) {
  std::vector<tRowSelected> selection;
  // One selection per data row, starting after the header row.
  for (int row = 1; row < form_->m_State.table.grid.RowCount(); ++row)
    selection.push_back({1, row});
  auto dialog = std::make_unique<TGroupIpSetupForm>(form_.get());
  ChannelSettings channel;
  channel.netCards = form_->m_NetCards;
  channel.adapterItemIndex = form_->ComboBox3->currentIndex();
  channel.adapterText = "198.18.1.1";
  // The factory copies the channel settings, so each run makes its own UDP channel on the search
  // adapter.
  dialog->channelFactory = [channel] { return MakeUdpControlChannel(channel); };
  dialog->adapterMode = AdapterMode::kOneAdapter;
  // A short silence per row keeps twenty rows within the waits of these tests.
  dialog->timing.oneAdapterSilence = std::chrono::milliseconds(150);
  dialog->Fill(form_->m_State.table, selection);
  dialog->show();
  // The four edits give the first address, 198.18.1.`first`, which Button1Click assigns to the
  // rows.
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
  // While the run goes on, the cancel button reads Stop and stays enabled.
  QCOMPARE(dialog->CancelBtn->text().trimmed(), MsgText(Msg::Stop));
  QVERIFY(dialog->CancelBtn->isEnabled());
  // The Stop while the third row is being sent.
  connect(dialog.get(), &TGroupIpSetupForm::rowStarted, this, [&](int row) {
    if (row != 3) return;
    QVERIFY(dialog->Label3->text().startsWith("Sending 3 of 20, about "));
    QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
  });
  QVERIFY(finished.wait(20000));

  for (int row = 1; row <= kCameras; ++row)
    QCOMPARE(Cell(dialog->StringGrid1, row, 3),
             row <= 3 ? QString("Successfully allocated.") : QString("Not sent."));
  // Waits for the three packages, then 300 ms more, to show that no fourth one follows the Stop.
  QVERIFY(WaitFor([&] { return PackagesSince(*sim_, since) >= 3; }, 3000));
  QTest::qWait(300);
  QCOMPARE(PackagesSince(*sim_, since), 3);
  // Exactly one message: the user is told the package was sent.
  QCOMPARE(prompts_->messages.size(), std::size_t(1));
  QCOMPARE(prompts_->messages[0].text,
           QString("Control package sent.\nPlease try to re-search the device after one minute."));
  // The buttons of any finished static run; the caption is Cancel again.
  QCOMPARE(dialog->CancelBtn->text().trimmed(), QString("Cancel"));
  QVERIFY(!dialog->CancelBtn->isEnabled());
  QVERIFY(dialog->OKBtn->isEnabled());
  QVERIFY(!dialog->DHCPRadio->isEnabled());
  QVERIFY(dialog->Label3->text().isEmpty());

  // The outcome, kept: the file holds what the grid shows, under the grid's titles.
  QVERIFY(dialog->Button3->isEnabled());
  prompts_->saveFiles.push_back(appdata_.filePath("outcome"));
  QTest::mouseClick(dialog->Button3, Qt::LeftButton);
  QCOMPARE(prompts_->saveFilterLists.back(), QString("CSV (*.csv)"));
  const std::vector<QStringList> saved =
      ParseCsv(QString::fromUtf8(ReadAll(appdata_.filePath("outcome.csv"))));
  // A title row plus one row per camera.
  QCOMPARE(saved.size(), std::size_t(kCameras + 1));
  QStringList titles;
  // The seven grid columns 0 to 6 and then column 11 are saved; the last title is MAC.
  for (int c = 0; c < 7; ++c) titles << dialog->StringGrid1->horizontalHeaderItem(c)->text();
  titles << "MAC";
  QCOMPARE(saved[0], titles);
  for (int row = 1; row <= kCameras; ++row) {
    QStringList shown;
    for (const int c : {0, 1, 2, 3, 4, 5, 6, 11}) shown << Cell(dialog->StringGrid1, row, c);
    QCOMPARE(saved[static_cast<std::size_t>(row)], shown);
  }
  // Row 2 holds camera 21, whose quoted B must come through the CSV whole.
  QCOMPARE(saved[2][1], QString("KC-21 \"B\""));
  QCOMPARE(saved[20][3], QString("Not sent."));
}

void BatchRunLabTest::theStatusLineCountsAndTheGridFollows() {
  Search("198.18.1.1");
  auto dialog = OpenBatch(150);
  QSignalSpy finished(dialog.get(), &TGroupIpSetupForm::runFinished);
  QStringList lines;
  QList<int> hidden;  // rows started while out of sight
  connect(dialog.get(), &TGroupIpSetupForm::rowStarted, this, [&](int row) {
    lines << dialog->Label3->text();
    if (!RowVisible(dialog->StringGrid1, row)) hidden << row;
    if (row == 15) dialog->StringGrid1->verticalScrollBar()->setValue(0);  // the user looks up
  });
  dialog->OKBtnClick();
  QVERIFY(finished.wait(30000));

  QStringList expected;
  for (int row = 1; row <= kCameras; ++row)
    expected << QString("Sending %1 of 20, about ").arg(row);
  QCOMPARE(lines.size(), expected.size());
  // Each status line ends with a whole number of seconds left.
  const QRegularExpression tail("^\\d+ s left$");
  for (int i = 0; i < lines.size(); ++i) {
    QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
    QVERIFY2(tail.match(lines[i].mid(expected[i].size())).hasMatch(), qPrintable(lines[i]));
  }
  // Even after the user scrolls to the top at row 15, every row is in sight when it starts, so the
  // grid follows the run back down.
  QVERIFY2(hidden.isEmpty(), qPrintable(QString::number(hidden.value(0))));
  QVERIFY(dialog->StringGrid1->verticalScrollBar()->value() > 0);  // back down after row 15
  QVERIFY(RowVisible(dialog->StringGrid1, kCameras));
  QVERIFY(dialog->Label3->text().isEmpty());
  for (int row = 1; row <= kCameras; ++row)
    QCOMPARE(Cell(dialog->StringGrid1, row, 3), QString("Successfully allocated."));
}

void BatchRunLabTest::closingDuringAVersionQueryOfSilentDevicesIsQuick() {
  Search(nullptr);
  const int devices = kCameras + 2;
  QCOMPARE(form_->StringGrid1->rowCount(), devices);
  // The sign-in prompt for the version query is answered with the default texts.
  prompts_->signInAnswers.push_back({true, {"admin", "8629", false}});
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  // The result line counts from 0 of all devices as soon as the query starts.
  QCOMPARE(form_->Label1->text(), QString("0 of %1 done").arg(devices));
  // The cameras answer at once; the two silent ones would hold the run for seconds.
  QVERIFY(WaitFor([&] { return form_->Label1->text() == QString("%1 of %2 done").arg(kCameras).arg(devices); },
                  10000));
  // The silent devices still hold the query when the window is closed.
  QVERIFY(form_->MaintenanceRunning());

  const QString settings = appdata_.path() + "/Scanvale/setting.xml";
  // The settings file is removed, so finding it after the close shows the close wrote it.
  QVERIFY(QFile::remove(settings));
  QElapsedTimer clock;
  clock.start();
  QVERIFY(form_->close());
  form_.reset();
  // Closing must not wait for the silent devices: less than a second may pass.
  QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed()) + " ms"));
  QVERIFY(QFileInfo::exists(settings));  // written as at every close
}

void BatchRunLabTest::theGridExportsAsTheCommandLinePrintsIt() {
  QVERIFY(!form_->ExportList1->isEnabled());  // nothing to export before a search
  form_->RadioButton2->setChecked(true);
  form_->ComboBox1->setEditText("198.18.1.250");
  form_->ComboBox2->setEditText("HttpCmd");
  QSignalSpy finished(form_.get(), &TMainForm::searchFinished);
  form_->Button1Click();
  QVERIFY(finished.wait(30000));
  QCOMPARE(form_->StringGrid1->rowCount(), 4);
  QVERIFY(form_->ExportList1->isEnabled());
  // The command line searches the same relay page; its CSV quotes a cell with a comma and doubles
  // inner quotes.
  const QByteArray cliCsv = RunCli("search --relay 198.18.1.250 --protocol http --format csv");
  const QByteArray cliJson = RunCli("search --relay 198.18.1.250 --protocol http --format json");
  QVERIFY(cliCsv.contains("\"Door, left\"") && cliCsv.contains("\"Hall \"\"B\"\"\""));

  prompts_->saveFiles.push_back(appdata_.filePath("grid.csv"));
  form_->ExportList1Click();
  QCOMPARE(prompts_->saveFilterLists.back(), QString("CSV (*.csv);;JSON (*.json)"));
  // The grid export must match the command line's CSV byte for byte.
  QCOMPARE(ReadAll(appdata_.filePath("grid.csv")), cliCsv);

  // Ctrl+S on the grid, the JSON file type chosen, the name typed without a suffix.
  prompts_->saveFiles.push_back(appdata_.filePath("grid"));
  prompts_->saveFilters.push_back("JSON (*.json)");
  form_->StringGrid1->setFocus();
  // Ctrl+S opens the same save prompt; the JSON filter and the name without a suffix give
  // grid.json.
  QTest::keyClick(form_->StringGrid1, Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(prompts_->saveFilterLists.size(), 2);
  QCOMPARE(ReadAll(appdata_.filePath("grid.json")), cliJson);

  // The batch dialog's list of the same devices, as its grid shows them.
  TGroupIpSetupForm dialog(form_.get());
  // One selection for each of the four rows found on the relay page.
  dialog.Fill(form_->m_State.table, {{1, 1}, {1, 2}, {1, 3}, {1, 4}});
  dialog.show();
  prompts_->saveFiles.push_back(appdata_.filePath("batch.csv"));
  QTest::mouseClick(dialog.Button3, Qt::LeftButton);
  const std::vector<QStringList> batch =
      ParseCsv(QString::fromUtf8(ReadAll(appdata_.filePath("batch.csv"))));
  QCOMPARE(batch.size(), std::size_t(5));
  for (int row = 1; row <= 4; ++row) {
    QStringList shown;
    for (const int c : {0, 1, 2, 3, 4, 5, 6, 11}) shown << Cell(dialog.StringGrid1, row, c);
    QCOMPARE(batch[static_cast<std::size_t>(row)], shown);
  }
  QStringList models;
  for (std::size_t r = 1; r < batch.size(); ++r) models << batch[r][1];
  // The texts with a comma and with quotes come back whole from the batch dialog's CSV.
  QVERIFY(models.contains("KC-90, dome") && models.contains("KC-91 \"B\""));
  dialog.close();

  // The Firmware column goes along with what it shows now.
  prompts_->signInAnswers.push_back({true, {"admin", "8629", false}});
  form_->Button2Click();
  // The export waits until the version query has finished.
  QVERIFY(WaitFor([&] { return !form_->MaintenanceRunning(); }, 30000));
  prompts_->saveFiles.push_back(appdata_.filePath("versions.csv"));
  form_->ExportList1Click();
  const std::vector<QStringList> exported =
      ParseCsv(QString::fromUtf8(ReadAll(appdata_.filePath("versions.csv"))));
  QCOMPARE(exported.size(), std::size_t(5));
  QCOMPARE(exported[0].back(), QString("Firmware"));
  QStringList firmware;
  for (std::size_t r = 1; r < exported.size(); ++r) firmware << exported[r].back();
  // Exactly one row carries V20, the firmware the simulator gives Cam20, so the column holds what
  // the query found.
  QVERIFY2(firmware.filter("V20").size() == 1, qPrintable(firmware.join('|')));

  // A folder that is not there: the user reads why, and no file appears.
  prompts_->saveFiles.push_back(appdata_.filePath("missing/grid.csv"));
  form_->ExportList1Click();
  QVERIFY(!prompts_->messages.empty());
  QCOMPARE(prompts_->messages.back().caption, MsgText(Msg::Error));
  // The message includes the system's reason why the folder cannot be written.
  QVERIFY(prompts_->messages.back().text.contains("No such file or directory"));
  // The failed export creates no folder.
  QVERIFY(!QFileInfo::exists(appdata_.filePath("missing")));
}

int main(int argc, char** argv) {
  // The offscreen platform is used unless another is set, so the tests run without a display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  BatchRunLabTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "batch_run_lab_test.moc"
