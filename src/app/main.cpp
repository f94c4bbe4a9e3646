// The window program: one main window; its command line answers only --version and --help.
//
// SCANVALE_DEMO_SCREENSHOT=FILE.png makes the program search once as soon as the window is up,
// save a picture of the window to FILE.png when the search has finished, and quit (exit 0, or
// 1 when the picture could not be written or the search did not end within two minutes).
// The demo and the README's screenshots use it; it needs no display with the offscreen platform.
// SCANVALE_DEMO_ALL_ADAPTERS=1 chooses the all-adapters entry of the adapter selector at start,
// so that the demo's first search covers every segment of the lab. In screenshot mode the
// program also prints the window's caption and how long after its start the window was up.
// SCANVALE_DEMO_SCREENSHOT_OF=batch makes the picture one of the batch dialog instead: after
// the search every row is selected, Network Setup opens, a DHCP run starts (the question and
// the sign-in answered as a user would, with the offered ID and password) and the dialog is
// taken while its fourth row is being sent.

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QPixmap>
#include <QTimer>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "command_line.h"
#include "dialogs/scripted_prompts.h"
#include "mainwindow/main_form.h"
#include "netconfig/group_ip_setup_form.h"
#include "support/application_identity.h"
#include "support/guarded_application.h"

namespace {

constexpr int kScreenshotDeadlineMs = 120000;

// Milliseconds since this process started, from the kernel's record of its start.
long MsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');  // the command name may hold blanks
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double started = std::strtod(field.c_str(), nullptr) / sysconf(_SC_CLK_TCK);
  return static_cast<long>((now.tv_sec + now.tv_nsec / 1e9 - started) * 1000);
}

void SavePicture(QWidget& window, const QString& path) {
  const bool saved = window.grab().save(path, "PNG");
  std::fprintf(stderr, saved ? "scanvale: screenshot saved to %s\n"
                             : "scanvale: could not write the screenshot %s\n",
               path.toLocal8Bit().constData());
  QApplication::exit(saved ? 0 : 1);  // also ends the batch dialog's own loop
}

// Waits for the batch dialog that Network Setup opens, then starts a DHCP run in it.
void DriveBatchDialog(const QString& path) {
  auto* dialog = qobject_cast<scanvale::TGroupIpSetupForm*>(QApplication::activeModalWidget());
  if (!dialog) {
    QTimer::singleShot(50, [path] { DriveBatchDialog(path); });
    return;
  }
  QObject::connect(dialog, &scanvale::TGroupIpSetupForm::rowStarted, dialog,
                   [dialog, path](int row) {
                     if (row == 4)
                       QTimer::singleShot(300, dialog, [dialog, path] { SavePicture(*dialog, path); });
                   });
  dialog->DHCPRadio->click();
}

void PictureBatchRun(scanvale::TMainForm& form, const QString& path) {
  form.m_Grid.m_SelectedRows.clear();
  for (int row = 1; row <= form.m_State.table.grid.DeviceRowCount(); ++row)
    form.m_Grid.m_SelectedRows.push_back({1, row});
  QTimer::singleShot(0, [path] { DriveBatchDialog(path); });
  form.NetworkSetup1Click();  // returns when the picture has been taken
}

void ArrangeScreenshot(scanvale::TMainForm& form, const QString& path, bool batch) {
  QObject::connect(&form, &scanvale::TMainForm::searchFinished, &form, [&form, path, batch] {
    // Let the last repaint of the filled grid happen before the picture is taken.
    QTimer::singleShot(300, &form, [&form, path, batch] {
      if (batch)
        PictureBatchRun(form, path);
      else
        SavePicture(form, path);
    });
  });
  // The first timer event comes once the shown window has been laid out and painted.
  QTimer::singleShot(0, &form, [&form] {
    std::fprintf(stderr, "scanvale: window \"%s\" shown %ld ms after the program started\n",
                 form.windowTitle().toUtf8().constData(), MsSinceProcessStart());
  });
  QTimer::singleShot(200, &form, [&form] { form.Button1Click(); });
  QTimer::singleShot(kScreenshotDeadlineMs, &form, [] {
    std::fprintf(stderr, "scanvale: the search did not finish; no screenshot\n");
    QApplication::exit(1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = scanvale::AnswerInformationOptions(argc, argv)) return *status;
  scanvale::GuardedApplication app(argc, argv);
  scanvale::SetApplicationIdentity();

  const char* screenshot = std::getenv("SCANVALE_DEMO_SCREENSHOT");
  const char* of = std::getenv("SCANVALE_DEMO_SCREENSHOT_OF");
  const bool batchPicture = screenshot && *screenshot && of && std::string_view(of) == "batch";
  // The picture of a batch run answers the DHCP question with OK and confirms the sign-in
  // with the offered ID and password.
  std::optional<scanvale::ScriptedPrompts> answers;
  if (batchPicture) {
    answers.emplace();
    scanvale::tSignInAnswer signIn;
    signIn.ok = true;
    signIn.fields = {"admin", "8629", false};
    answers->signInAnswers.push_back(signIn);
  }

  int status = 0;
  {
    scanvale::TMainForm form;
    form.FormCreate();
    const char* allAdapters = std::getenv("SCANVALE_DEMO_ALL_ADAPTERS");
    if (allAdapters && std::string_view(allAdapters) == "1" && form.ComboBox3->count() > 0) {
      form.ComboBox3->setCurrentIndex(form.ComboBox3->count() - 1);
      form.AdapterBoxSetText(form.AdapterBoxItem(form.ComboBox3->count() - 1));
    }
    form.show();

    if (screenshot && *screenshot)
      ArrangeScreenshot(form, QString::fromLocal8Bit(screenshot), batchPicture);

    status = QApplication::exec();
  }  // the window stops and joins its workers here, before the application goes
  return status;
}
