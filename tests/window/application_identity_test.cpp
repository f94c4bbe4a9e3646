// The desktop's view of the window program: the icon every window carries, and the id that
// ties the program to its desktop entry, metainfo and theme icon.

#include <QFile>
#include <QImage>
#include <QWidget>
#include <QtTest>
#include <cstdlib>

#include "support/application_identity.h"

using namespace scanvale;

class ApplicationIdentityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetApplicationIdentity(); }

  void everyWindowCarriesTheIconInBothSizes() {
    QWidget window;
    const QIcon icon = window.windowIcon();
    QVERIFY(!icon.isNull());
    for (const int size : {48, 256}) {
      const QImage image = icon.pixmap(size, size).toImage();
      QCOMPARE(image.size(), QSize(size, size));
      // Drawn, not an empty transparent square: the middle of the tile is opaque.
      QCOMPARE(image.pixelColor(size / 2, size / 4).alpha(), 255);
    }
  }

  void theDesktopFileNameIsTheInstalledEntry() {
    QCOMPARE(QGuiApplication::desktopFileName(), QString(kApplicationId));
    const QString packaging = QStringLiteral(SCANVALE_SOURCE_DIR "/packaging/");
    for (const QString& file :
         {packaging + kApplicationId + ".desktop",
          packaging + kApplicationId + ".metainfo.xml.in",
          packaging + "icons/scalable/" + kApplicationId + ".svg"})
      QVERIFY2(QFile::exists(file), qPrintable(file));
  }
};

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ApplicationIdentityTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "application_identity_test.moc"
