/*
 * Asks where to save a list and writes it. AskListFile offers one file type per requested format
 * through the active prompts, then settles the format from the name's suffix, else from the file
 * type left selected. SaveListFile writes the text through an atomic replace, and on failure shows
 * the system's reason in an error box.
 */
#include "dialogs/save_list.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include "dialogs/prompts.h"
#include "language/apply_language.h"
#include "support/atomic_file.h"

namespace scanvale {

namespace {

// JSON is singled out; every other format is treated as CSV, both for its suffix and for its file
// type.
QString SuffixOf(OutputFormat format) {
  return format == OutputFormat::kJson ? QStringLiteral(".json") : QStringLiteral(".csv");
}

QString FilterOf(OutputFormat format) {
  return format == OutputFormat::kJson ? QStringLiteral("JSON (*.json)")
                                       : QStringLiteral("CSV (*.csv)");
}

}  // namespace

std::optional<ListFileChoice> AskListFile(QWidget* parent, const QString& caption,
                                          const std::vector<OutputFormat>& formats) {
  if (formats.empty()) return std::nullopt;
  QStringList filters;
  for (const OutputFormat format : formats) filters << FilterOf(format);
  // The first offered type starts out selected, so a dialog that leaves the type untouched yields
  // the first format.
  QString chosenFilter = filters.front();
  // The command's caption names the dialog, without its trailing dots ("Save List...").
  const QString title = caption.trimmed().remove(QRegularExpression(QStringLiteral("[.…]+$")));
  const QString path = ActivePrompts().SaveFile(parent, title, filters.join(";;"), &chosenFilter);
  if (path.isEmpty()) return std::nullopt;

  // The format starts as the first offered one, and the type left selected overrides it; with
  // {kCsv, kJson}, the JSON type and the name "list.CSV", the suffix loop below returns kCsv with
  // the path unchanged.
  ListFileChoice choice{path, formats.front()};
  for (const OutputFormat format : formats)
    if (chosenFilter == FilterOf(format)) choice.format = format;
  // A name typed with its own suffix says what the user wants more plainly than the type box.
  for (const OutputFormat format : formats)
    if (path.endsWith(SuffixOf(format), Qt::CaseInsensitive)) return ListFileChoice{path, format};
  // Reached only when no offered suffix matched: "devices" saved under the CSV type becomes
  // "devices.csv".
  choice.path += SuffixOf(choice.format);
  return choice;
}

bool SaveListFile(QWidget* parent, const QString& path, const std::string& contents) {
  // The path goes through Qt's file-name encoding; any nonzero result counts as failure.
  if (ReplaceFileAtomically(QFile::encodeName(path).toStdString(), contents, kSharedFileMode) ==
      0)
    return true;
  // errno is read at once, as the failed replace left it, before the box is built.
  const QString reason = QString::fromLocal8Bit(std::strerror(errno));
  ActivePrompts().Message(parent, path + QStringLiteral("\n") + reason, MsgText(Msg::Error),
                          Prompts::Icon::Error);
  return false;
}

}  // namespace scanvale
