/*
 * Sets the network settings of several devices at once. A BatchNetworkSetup model holds the rows,
 * headers, sort column and button states: each handler passes its click to the model and then
 * redraws everything with ShowModel. OK or the DHCP radio may return a run step, which StartRun
 * hands to worker_. Each row's start and outcome are posted through dispatcher_ to RowStarted and
 * RowDone, and RunDone ends the run. The API command runs on its own through coordinators_ and
 * writes results by 1-based row number. Busy covers both kinds of work: while it holds, sorting,
 * mode changes and Assign are refused, and Cancel or Escape become a Stop.
 */
#include "netconfig/group_ip_setup_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <sstream>

#include "dialogs/save_list.h"
#include "language/apply_language.h"
#include "language/language.h"
#include "netconfig/input_filter.h"
#include "netconfig/netconfig_widgets.h"
#include "protocol/control_package.h"
#include "support/guarded_call.h"

namespace scanvale {

namespace {

// Pixel widths of the seven visible columns by index. Columns from kBatchVisibleColumns up to
// kBatchColumns get no width and are hidden in CreateControls.
constexpr int kColumnWidths[kBatchVisibleColumns] = {34, 170, 173, 164, 186, 154, 109};

// A maxLength of 0 or less leaves the edit's default limit, as for Edit5 and Edit6. Every edit
// made here is 24 pixels high.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width,
                    int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(left, top, width, 24);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

}  // namespace

TGroupIpSetupForm::TGroupIpSetupForm(QWidget* parent) : QDialog(parent), dispatcher_(this) {
  setObjectName("GroupIpSetupForm");
  setWindowTitle(MsgText(Msg::BatchNetworkSetup));
  setModal(true);
  resize(1194, 501);
  CreateControls();
  // Captions may be replaced by the language tables here. So the combos are set to translated
  // texts only after this call.
  ApplyLanguage(Lang().CurrentName(), this);
  ComboBox1->setCurrentText(MsgText(Msg::NoChange));
  ComboBox2->setCurrentText(MsgText(Msg::Ip));
  // Read after ApplyLanguage, so ShowButtons puts the translated caption back once a run no longer
  // shows Stop in its place.
  cancelCaption_ = CancelBtn->text();
  // FormCreate: the headers; a static allocation is what the dialog starts with.
  model_ = std::make_unique<BatchNetworkSetup>(Messages(), std::vector<BatchRow>{},
                                               std::list<tComUnitInfo>{});
  ShowModel();
}

TGroupIpSetupForm::~TGroupIpSetupForm() {
  exchangePrompter_.Dismiss();  // jobs waiting for a message box go on at once
  // The worker's job reads stopAfterRow_ and posts to dispatcher_, so it is joined here while both
  // still exist. The API command's coordinator is joined later, when coordinators_, the last
  // member, is destroyed.
  worker_.StopAndJoin();
}

void TGroupIpSetupForm::CreateControls() {
  GroupBox1 = new QGroupBox("Seleted Items", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 8, 1178, 486);
  QWidget* box = GroupBox1;

  DHCPRadio = new QRadioButton("DHCP", box);
  DHCPRadio->setObjectName("DHCPRadio");
  DHCPRadio->setGeometry(16, 24, 80, 20);
  StaticRadio = new QRadioButton("Static IP Allocate", box);
  StaticRadio->setObjectName("StaticRadio");
  StaticRadio->setGeometry(104, 24, 170, 20);
  // Static starts checked. Once the model decides the mode, ShowMode keeps the check in line with
  // DhcpMode.
  StaticRadio->setChecked(true);
  StaticRadio->setToolTip(
      "Please assign manually IP address in the column of \"" + MsgText(Msg::StaticIpAllocation) +
      "\" and avoid repeating with the occupied IP addresses displayed on the right window.");

  ComboBox2 = new QComboBox(box);
  ComboBox2->setObjectName("ComboBox2");
  ComboBox2->setGeometry(284, 22, 110, 24);
  ComboBox2->addItems({MsgText(Msg::Ip), MsgText(Msg::Gateway), MsgText(Msg::Netmask),
                       MsgText(Msg::Dns)});
  // The four octet boxes take at most three characters each. They sit 50 pixels apart, and the
  // loop below puts a dot in each 10-pixel gap: x = 446, 496 and 546.
  Edit1 = MakeEdit(box, "Edit1", 404, 22, 40, 3);
  Edit2 = MakeEdit(box, "Edit2", 454, 22, 40, 3);
  Edit3 = MakeEdit(box, "Edit3", 504, 22, 40, 3);
  Edit4 = MakeEdit(box, "Edit4", 554, 22, 40, 3);
  for (int i = 0; i < 3; ++i) {
    auto* dot = new QLabel(".", box);
    dot->setGeometry(446 + 50 * i, 26, 6, 16);
  }
  Button1 = new QPushButton("Assign", box);
  Button1->setObjectName("Button1");
  Button1->setGeometry(608, 20, 96, 28);

  // One row to start with. ShowModel sets the row count to the model's rows and adds the hidden
  // columns' cells.
  StringGrid1 = new QTableWidget(1, kBatchColumns, box);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setGeometry(16, 56, 980, 350);
  // Cells cannot be edited in place. Every change goes through the model and comes back through
  // ShowModel.
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->verticalHeader()->setVisible(false);
  StringGrid1->horizontalHeader()->setSectionsClickable(true);
  StringGrid1->horizontalHeader()->setHighlightSections(false);
  for (int c = 0; c < kBatchColumns; ++c) {
    if (c < kBatchVisibleColumns)
      StringGrid1->setColumnWidth(c, kColumnWidths[c]);
    else
      StringGrid1->setColumnHidden(c, true);  // the rest of each record, carried, not shown
  }

  Label3 = new QLabel(box);
  Label3->setObjectName("Label3");
  Label3->setGeometry(16, 412, 820, 20);
  Button3 = new QPushButton("Save List...", box);
  Button3->setObjectName("Button3");
  Button3->setGeometry(886, 408, 110, 26);
  Button3->setAutoDefault(false);

  Memo1 = new QPlainTextEdit(box);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(1006, 20, 164, 380);
  Memo1->setReadOnly(true);
  Label1 = new QLabel("IP address listed above is already taken.", box);
  Label1->setObjectName("Label1");
  Label1->setGeometry(1006, 404, 164, 32);
  Label1->setWordWrap(true);

  Label2 = new QLabel("API Command: http://(ip)/", box);
  Label2->setObjectName("Label2");
  Label2->setGeometry(16, 446, 180, 16);
  Edit5 = MakeEdit(box, "Edit5", 200, 442, 380, 0);
  Edit6 = MakeEdit(box, "Edit6", 590, 442, 60, 0);
  ComboBox1 = new QComboBox(box);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setGeometry(660, 442, 120, 24);
  ComboBox1->addItems({MsgText(Msg::NoChange), "Increment", "Decrement"});
  Button2 = new QPushButton(MsgText(Msg::SendApiCmd), box);
  Button2->setObjectName("Button2");
  Button2->setGeometry(788, 440, 130, 28);

  OKBtn = new QPushButton("OK", box);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setGeometry(1006, 444, 80, 28);
  OKBtn->setAutoDefault(false);
  CancelBtn = new QPushButton("Cancel", box);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(1090, 444, 80, 28);
  CancelBtn->setAutoDefault(false);

  // Edit6, the API command's number, gets the same filter and dot handling as the octets.
  for (QLineEdit* octet : {Edit1, Edit2, Edit3, Edit4, Edit6}) {
    InstallInputFilter(octet, KeepsDigitChar);
    MoveOnAtDot(octet);
  }
  connect(StaticRadio, &QRadioButton::clicked, this, [this] { StaticRadioClick(); });
  connect(DHCPRadio, &QRadioButton::clicked, this, [this] { DHCPRadioClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  // Choosing another field (IP, Gateway, Netmask or DNS) empties the octet boxes, so Assign never
  // applies one field's digits to another.
  connect(ComboBox2, &QComboBox::currentTextChanged, this, [this] { ComboBox2Change(); });
  connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { StringGrid1MouseUp(column); });
}

// Keeps a pointer to the table. RowDone later parses replies into it, so the table must outlive
// the dialog. The new model replaces the empty one made in the constructor, with the selected rows
// plus the whole device list.
void TGroupIpSetupForm::Fill(DeviceTable& table, const std::vector<tRowSelected>& selection) {
  table_ = &table;
  Edit5->clear();
  model_ = std::make_unique<BatchNetworkSetup>(
      Messages(), BatchRowsForSelection(table, selection), table.m_DeviceList);
  ShowModel();
}

// FormShow runs before the base event, so the grid and the taken-address list are filled as the
// dialog appears.
void TGroupIpSetupForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TGroupIpSetupForm::FormShow() {
  model_->Show();
  Memo1->clear();
  QStringList taken;
  for (const std::string& ip : model_->Taken()) taken << ToQ(ip);
  // One taken address per line, in the order Taken returns them.
  Memo1->setPlainText(taken.join('\n'));
  ShowModel();
}

void TGroupIpSetupForm::ShowModel() {
  const auto headers = model_->Headers();
  QStringList titles;
  for (const std::string& h : headers) titles << ToQ(h);
  // The hidden columns get empty titles, so the label list covers all kBatchColumns.
  for (int c = kBatchVisibleColumns; c < kBatchColumns; ++c) titles << QString();
  StringGrid1->setHorizontalHeaderLabels(titles);
  // The sorted column's title stands out, as its header cell is painted apart.
  for (int c = 0; c < kBatchVisibleColumns; ++c) {
    QTableWidgetItem* item = StringGrid1->horizontalHeaderItem(c);
    if (!item) continue;
    // Only the sort column's header gets the inactive highlight colour. Every other header is
    // reset to the default brush, so the highlight follows the column when a sort changes it.
    item->setBackground(c == model_->SortColumn() ? palette().color(QPalette::Inactive,
                                                                     QPalette::Highlight)
                                                  : QBrush());
    item->setForeground(Qt::black);
  }
  const auto& rows = model_->Rows();
  // Extra rows are dropped when the model has fewer. Existing cell items are reused, and new ones
  // are made only for cells that have none.
  StringGrid1->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < kBatchColumns; ++c) {
      QTableWidgetItem* item = StringGrid1->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        StringGrid1->setItem(r, c, item);
      }
      item->setText(ToQ(rows[r][c]));
    }
  // Called last, so the button states always match the rows just drawn.
  ShowButtons();
}

void TGroupIpSetupForm::ShowButtons() {
  const BatchButtons& b = model_->Buttons();
  OKBtn->setEnabled(b.ok);
  // During a run Cancel is the Stop; once pressed the run ends after its current row.
  CancelBtn->setText(Busy() ? TableCaption(Msg::Stop) : cancelCaption_);
  // Once Stop is pressed, Cancel stays disabled until RunDone or ApiCommandDone clears
  // stopRequested_.
  CancelBtn->setEnabled(Busy() ? !stopRequested_ : b.cancel);
  // API results are written by row: the rows keep their order and contents until they are in.
  Button1->setEnabled(b.assign && !apiRunning_);
  StaticRadio->setEnabled(b.staticEnabled);
  DHCPRadio->setEnabled(b.dhcpEnabled);
  Button3->setEnabled(!model_->Rows().empty());  // also during and after a run, stopped or not
}

// The octets as typed, unchecked. Judging them is left to the model's Assign.
std::array<std::string, 4> TGroupIpSetupForm::Octets() const {
  return {FromQ(Edit1->text()), FromQ(Edit2->text()), FromQ(Edit3->text()), FromQ(Edit4->text())};
}

tSignInAnswer TGroupIpSetupForm::SignIn(const tSignInFields& prefill) {
  SignInRequest request;
  request.prefill = prefill;
  request.promptCaption = MsgText(Msg::InsertIdPw);
  return ActivePrompts().SignIn(this, request);
}

// A click refused while busy has already moved the radio check; the mode has not changed.
void TGroupIpSetupForm::ShowMode() {
  (model_->DhcpMode() ? DHCPRadio : StaticRadio)->setChecked(true);
}

void TGroupIpSetupForm::StaticRadioClick() {
  // A refused click still leaves the radio checked on screen; ShowMode puts the check back on the
  // model's mode.
  if (Busy()) return ShowMode();
  model_->ClickStatic();
  ShowModel();
}

void TGroupIpSetupForm::DHCPRadioClick() {
  if (Busy()) return ShowMode();
  const auto confirm = [this](const UserNotice& question) {
    ShowModel();  // the emptied column and its new title are on screen while asking
    return ActivePrompts().Message(this, ToQ(question.text), ToQ(question.caption),
                                   PromptIcon(question.icon), Prompts::Buttons::OkCancel) ==
           Prompts::Answer::Ok;
  };
  // The model may ask for confirmation and then sign-in through the two callbacks. Only a kRunDhcp
  // step starts a run; any other step has just been redrawn.
  const BatchStep step =
      model_->ClickDhcp(confirm, [this](const tSignInFields& p) { return SignIn(p); });
  ShowModel();
  if (step.kind == BatchStep::Kind::kRunDhcp) StartRun("dhcp");
}

void TGroupIpSetupForm::Button1Click() {
  if (Busy()) return;
  // The combo's text is mapped back to a field through the current language's messages. This works
  // because the combo was filled with the same message texts.
  const auto notice =
      model_->Assign(AssignKindOf(Messages(), FromQ(ComboBox2->currentText())), Octets());
  ShowModel();
  if (notice) ShowNotice(this, *notice);
}

void TGroupIpSetupForm::OKBtnClick() {
  if (Busy()) return;
  const BatchStep step = model_->ClickOk([this](const tSignInFields& p) { return SignIn(p); });
  ShowModel();
  // Stay may carry a notice, Close accepts the dialog, and the two run kinds start the worker with
  // the network type the run sends.
  switch (step.kind) {
    case BatchStep::Kind::kStay:
      if (step.notice) ShowNotice(this, *step.notice);
      break;
    case BatchStep::Kind::kClose:
      accept();
      break;
    case BatchStep::Kind::kRunStatic:
      StartRun("static");
      break;
    case BatchStep::Kind::kRunDhcp:
      StartRun("dhcp");
      break;
  }
}

void TGroupIpSetupForm::CancelBtnClick() {
  if (Busy())
    Stop();
  else
    QDialog::reject();
}

void TGroupIpSetupForm::Stop() {
  // Repeated presses do nothing. stopRequested_ drives the buttons, stopAfterRow_ is read by the
  // worker between rows, and stopStartingJobs_ is read by the API command's run through
  // run.stopStarting.
  if (!Busy() || stopRequested_) return;
  stopRequested_ = true;
  stopAfterRow_ = true;
  stopStartingJobs_ = true;
  ShowButtons();
}

void TGroupIpSetupForm::StringGrid1MouseUp(int column) {
  // Sorting would change which model row a 1-based outcome number points at.
  if (Busy()) return;  // rows keep their order while their outcomes come in
  model_->ClickHeader(column);
  ShowModel();
}

void TGroupIpSetupForm::ComboBox2Change() {
  for (QLineEdit* octet : {Edit1, Edit2, Edit3, Edit4}) octet->clear();
}

void TGroupIpSetupForm::EnableApiButton() {
  Button2->setText(MsgText(Msg::SendApiCmd));
  Button2->setEnabled(true);
}

void TGroupIpSetupForm::Button2Click() {
  if (Busy()) return;
  // Disabled at once so a second click cannot start a second command. A refused check or a
  // cancelled sign-in turns it back on through EnableApiButton.
  Button2->setEnabled(false);
  model_->ApiCommandClicked();
  ShowButtons();

  tApiCommand api{CleanApiCommand(FromQ(Edit5->text())), ApiNumberingOf(ComboBox1->currentIndex()),
                  FromQ(Edit6->text())};
  const int devices = static_cast<int>(model_->Rows().size());
  if (const std::optional<Msg> refused =
          CheckApiCommand(api.command, api.numberText, api.mode, devices)) {
    ShowNotice(this, UserNotice{Messages().Text(*refused), Messages().Text(Msg::Notice),
                                NoticeIcon::kInformation});
    EnableApiButton();
    return;
  }
  const tSignInAnswer answer = SignIn(model_->SignInPrefill());
  // The answer is handed to the model before ok is checked, so a cancelled sign-in is passed on
  // too.
  model_->RememberApiSignIn(answer);
  if (!answer.ok) {
    EnableApiButton();
    return;
  }
  Button2->setText(MsgText(Msg::SendingCmd));
  StartApiCommand(std::move(api), answer.fields);
}

void TGroupIpSetupForm::Button3Click() {
  if (model_->Rows().empty()) return;
  const auto choice = AskListFile(this, Button3->text(), {OutputFormat::kCsv});
  if (!choice) return;
  std::ostringstream list;
  model_->WriteList(list);
  SaveListFile(this, choice->path, list.str());
}

void TGroupIpSetupForm::StartApiCommand(tApiCommand api, const tSignInFields& credentials) {
  apiRunning_ = true;
  stopRequested_ = false;
  stopStartingJobs_ = false;
  model_->ApiCommandStarted();
  ShowButtons();
  std::vector<tGridTarget> targets;
  const auto& rows = model_->Rows();
  // Targets are numbered from 1 in the rows' present order, with the number in both of the first
  // two fields. For example, the third row gets 3, and deliver writes its result to model index 2.
  // Rows cannot be sorted until ApiCommandDone.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    targets.push_back({row, row, rows[i][kBatchIp], rows[i][kBatchPort], {}, {}});
  }
  tCommandRun run;
  run.user = credentials.id;
  run.password = credentials.password;
  run.dispatcher = &dispatcher_;
  run.deliver = [this](const tJobOutcome& outcome) {
    model_->SetRowOutcome(static_cast<std::size_t>(outcome.row - 1), outcome.result);
    ShowModel();
  };
  run.prompts = PromptSeam{&dispatcher_, &exchangePrompter_};
  // The cancel token comes from coordinators_. stopStarting points at stopStartingJobs_, so Stop
  // can keep further jobs from starting.
  run.cancel = coordinators_.Cancel();
  run.stopStarting = &stopStartingJobs_;
  // Copied before api is moved into the job, because the completion callback needs the command
  // text.
  const std::string command = api.command;
  coordinators_.Start(
      [targets = std::move(targets), api = std::move(api), run] {
        RunSendAPICmd(targets, api, run);
      },
      &dispatcher_, [this, command] { ApiCommandDone(command); });
}

void TGroupIpSetupForm::ApiCommandDone(const std::string& command) {
  // Reap runs first, on the dialog's thread, before the flags and buttons are reset.
  coordinators_.Reap();
  apiRunning_ = false;
  stopRequested_ = false;
  model_->ApiCommandEnded();
  ShowModel();
  // While closing, the notice, the re-enabled button and apiCommandFinished are all skipped; the
  // model has still been told the command ended.
  if (closing_) return;
  if (WantsFactoryDefaultNotice(command))
    ShowNotice(this, UserNotice{Messages().Text(Msg::FactoryDefaultWait),
                                Messages().Text(Msg::Notice), NoticeIcon::kInformation});
  EnableApiButton();
  emit apiCommandFinished();
}

void TGroupIpSetupForm::StartRun(const char* networkType) {
  running_ = true;
  stopRequested_ = false;
  stopAfterRow_ = false;
  // Before any row has ended, progress has only this per-row guess: the all-adapters window or the
  // one-adapter silence.
  const std::chrono::milliseconds guess = adapterMode == AdapterMode::kAllAdapters
                                              ? timing.allAdaptersWindow
                                              : timing.oneAdapterSilence;
  progress_.emplace(static_cast<int>(model_->Rows().size()), guess,
                    BatchRunProgress::Clock::now());
  ShowButtons();
  // A run used to hold the whole window; an API command started meanwhile would race the run
  // for the outcome column.
  Button2->setEnabled(false);
  // The worker gets a copy of the rows, so changes to model_ on the dialog's thread during the run
  // do not reach it. The factory and timing are captured by value for the same reason.
  auto rows = model_->Rows();
  const bool credentials = model_->CredentialsEntered();
  worker_.Start([this, rows = std::move(rows), type = std::string(networkType), credentials,
                 factory = channelFactory, timing = timing](const std::atomic<bool>& stop) {
    BatchRunControl control;
    // These callbacks run on the worker. They only post, so RowStarted and RowDone touch widgets
    // and the model on the dialog's thread, in the order the rows report.
    control.onRowStart = [this](std::size_t row) {
      dispatcher_.Post([this, row] { RowStarted(row); });
    };
    control.onRow = [this](BatchRowResult r) {
      dispatcher_.Post([this, r = std::move(r)]() mutable { RowDone(std::move(r)); });
    };
    control.stopAfterRow = &stopAfterRow_;
    // stop is the worker's own flag, given to the job. stopAfterRow_ is the dialog's, set by Stop.
    control.stop = &stop;
    RunGuarded("batch network setup",
               [&] { SendSetUpNetwork(rows, type, credentials, factory, control, timing); });
    dispatcher_.Post([this] { RunDone(); });  // the buttons come back whatever happened
  });
}

void TGroupIpSetupForm::RowStarted(std::size_t row) {
  // row counts from 0 here, but rowStarted emits it from 1. The scroll is skipped when the grid
  // has fewer rows than the index.
  if (progress_) Label3->setText(ToQ(BatchStatusText(Messages(), *progress_)));
  // The row being sent stays in view; a user who scrolled away is brought back at the next.
  const int r = static_cast<int>(row);
  if (r >= StringGrid1->rowCount()) return;
  StringGrid1->selectRow(r);
  StringGrid1->scrollToItem(StringGrid1->item(r, 0), QAbstractItemView::EnsureVisible);
  emit rowStarted(r + 1);
}

void TGroupIpSetupForm::RowDone(BatchRowResult result) {
  // The row's end time goes in before the next RowStarted, so the next status line already counts
  // this row.
  if (progress_) progress_->RowEnded(BatchRunProgress::Clock::now());
  // table_ is null until Fill. Without it the replies are not parsed, but the outcome is still
  // written.
  if (table_)
    for (const std::string& reply : result.replies)
      ParserPlainPkg(reinterpret_cast<const unsigned char*>(reply.data()), reply.size(), *table_);
  model_->SetRowOutcome(result.row, BatchOutcomeText(Messages(), result.outcome));
  ShowModel();
}

void TGroupIpSetupForm::RunDone() {
  running_ = false;
  stopRequested_ = false;
  progress_.reset();
  Label3->clear();
  // An API command still running keeps its own button disabled until ApiCommandDone.
  if (!apiRunning_) Button2->setEnabled(true);
  const std::optional<UserNotice> notice = model_->RunFinished();
  ShowModel();
  emit runFinished();
  // runFinished is emitted even while closing; only the notice is held back.
  if (notice && !closing_) ShowNotice(this, *notice);
}

// The close box during a run stops it and closes at once: the row being sent is not waited
// for, and what still comes in is dropped with the dialog.
void TGroupIpSetupForm::closeEvent(QCloseEvent* event) {
  // closing_ is set only during work. The base closeEvent then calls reject, which sees Busy and
  // closing_, stops and closes.
  if (Busy()) closing_ = true;
  QDialog::closeEvent(event);  // reject()
}

// Escape during a run is the Stop; otherwise (and for the close box) it closes.
void TGroupIpSetupForm::reject() {
  if (!Busy()) {
    QDialog::reject();
    return;
  }
  Stop();
  // Without closing_, Escape stops the run but the dialog stays open.
  if (closing_) QDialog::reject();
}

}  // namespace scanvale
