#include "support/application_identity.h"

#include <QApplication>
#include <QString>

// A resource compiled into a static library is dropped by the linker unless something names it.
static bool InitApplicationIconResource() {
  Q_INIT_RESOURCE(application_icon);
  return true;
}

namespace scanvale {

QIcon ApplicationIcon() {
  [[maybe_unused]] static const bool registered = InitApplicationIconResource();
  // The PNGs, not the SVG: drawing an SVG needs Qt's SVG plugin, which the program does not
  // otherwise depend on.
  QIcon bundled;
  bundled.addFile(QStringLiteral(":/icons/48x48/org.scanvale.Scanvale.png"), QSize(48, 48));
  bundled.addFile(QStringLiteral(":/icons/256x256/org.scanvale.Scanvale.png"), QSize(256, 256));
  return QIcon::fromTheme(QString::fromLatin1(kApplicationId), bundled);
}

void SetApplicationIdentity() {
  QApplication::setApplicationName(QStringLiteral("Scanvale"));
  // No display name: on X11 Qt would append it to every window title, and the captions are
  // the language tables' own ("Scanvale - 2.0.0.11", "Warning").
  QApplication::setApplicationVersion(QStringLiteral(SCANVALE_VERSION));
  QApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
  QApplication::setWindowIcon(ApplicationIcon());
}

}  // namespace scanvale
