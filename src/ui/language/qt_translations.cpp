/*
 * Puts Qt's own texts into the program's language. Each call first removes and deletes the
 * translator installed before it, then maps the language name to a qtbase catalogue and loads it
 * from Qt's translations folder. A catalogue that cannot be loaded is logged and gives false.
 */
#include "language/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "protocol/diag_log.h"

namespace scanvale {

namespace {

QString CatalogueOf(const std::string& language) {
  if (language == "Chinese") return QStringLiteral("qtbase_zh_CN");
  if (language == "French") return QStringLiteral("qtbase_fr");
  // Any other name, English included, gets no catalogue; the call returns true with Qt's texts
  // left untranslated.
  return QString();
}

}  // namespace

bool UseQtTranslations(const std::string& language) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // One translator for the application's life, owned by it.
  static QPointer<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  const QString catalogue = CatalogueOf(language);
  if (catalogue.isEmpty()) return true;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(app);
  if (!translator->load(catalogue, folder)) {
    DiagLog::Printf("Qt translations %s not found in %s\n", catalogue.toUtf8().constData(),
                    folder.toUtf8().constData());
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

}  // namespace scanvale
