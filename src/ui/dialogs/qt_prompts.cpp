/*
 * Implements Prompts with Qt dialogs and holds the installed override: ActivePrompts returns the
 * pointer given to SetActivePrompts, or a function-local QtPrompts when none is set. Message
 * builds a QMessageBox with the mapped icon and the requested buttons, then maps the pressed
 * button back to an Answer.
 */
#include "dialogs/qt_prompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace scanvale {

namespace {

Prompts* g_installed = nullptr;

QMessageBox::Icon BoxIcon(Prompts::Icon icon) {
  switch (icon) {
    case Prompts::Icon::Information: return QMessageBox::Information;
    case Prompts::Icon::Warning: return QMessageBox::Warning;
    case Prompts::Icon::Error: return QMessageBox::Critical;
    case Prompts::Icon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

Prompts& ActivePrompts() {
  // Created on first use and never replaced; SetActivePrompts(nullptr) makes it active again.
  static QtPrompts real;
  return g_installed ? *g_installed : real;
}

void SetActivePrompts(Prompts* prompts) { g_installed = prompts; }

Prompts::Answer QtPrompts::Message(QWidget* parent, const QString& text, const QString& caption,
                                   Icon icon, Buttons buttons) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::NoButton, parent);
  switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Any other result, Cancel or a box closed another way, is Ok for an OK-only box and Cancel
    // otherwise.
    default: return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
  }
}

QString QtPrompts::OpenFile(QWidget* parent, const QString& caption, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString QtPrompts::SaveFile(QWidget* parent, const QString& caption, const QString& filters,
                           QString* chosenFilter) {
  return QFileDialog::getSaveFileName(parent, caption, QString(), filters, chosenFilter);
}

// The success flag from openUrl is dropped.
void QtPrompts::OpenUrl(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

}  // namespace scanvale
