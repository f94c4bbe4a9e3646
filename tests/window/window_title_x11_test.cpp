// Window titles as the window manager receives them, under a private X server (xvfb-run, the
// xcb platform): only there does Qt add anything to a title. Every title must be exactly the
// text the window sets, with nothing appended.

#include <QMessageBox>
#include <QTemporaryDir>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "mainwindow/main_form.h"
#include "support/application_identity.h"

using namespace scanvale;

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window's _NET_WM_NAME, the title a window manager shows.
QString X11Title(QWidget& window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return QStringLiteral("<not on xcb>");
  xcb_connection_t* connection = x11->connection();
  const xcb_get_property_cookie_t cookie = xcb_get_property(
      connection, 0, static_cast<xcb_window_t>(window.winId()), Atom(connection, "_NET_WM_NAME"),
      Atom(connection, "UTF8_STRING"), 0, 1024);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  if (!reply) return QStringLiteral("<no title>");
  return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
}

void NoAdapters(NetCardTable&) {}

}  // namespace

class WindowTitleX11Test : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void titlesAreExactlyTheWindowsOwn();

 private:
  QTemporaryDir appdata_;
};

void WindowTitleX11Test::initTestCase() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    QFAIL("needs the xcb platform under an X server (ctest runs it through xvfb-run)");
  QVERIFY(appdata_.isValid());
  qputenv("APPDATA", appdata_.path().toLocal8Bit());
  SetApplicationIdentity();  // as the window program does
}

void WindowTitleX11Test::titlesAreExactlyTheWindowsOwn() {
  TMainForm form;
  form.enumerateAdapters = NoAdapters;
  form.FormCreate();
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTRY_COMPARE(X11Title(form), QString("Scanvale - " SCANVALE_VERSION));

  QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("text"),
                  QMessageBox::Ok, &form);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QTRY_COMPARE(X11Title(box), QString("Warning"));
}

QTEST_MAIN(WindowTitleX11Test)
#include "window_title_x11_test.moc"
