#pragma once
// Saving a list the user keeps (the batch dialog's outcome, the main grid): the save-file
// dialog, the format its file type chose, the write, and the system's reason in a box when
// the write fails. The file is replaced whole or not at all.
//
//   if (const auto choice = AskListFile(this, caption, {OutputFormat::kCsv, OutputFormat::kJson}))
//     SaveListFile(this, choice->path, ListText(choice->format));

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "output/table_writers.h"

class QWidget;

namespace scanvale {

struct ListFileChoice {
  QString path;
  OutputFormat format = OutputFormat::kCsv;
};

// The save-file dialog, titled after the command's `caption`, with the file types of
// `formats` ("CSV (*.csv)", "JSON (*.json)"). The format is the one
// the name ends with (.csv or .json, any case), else the chosen file type, whose suffix the
// name then gets. nullopt when the user cancelled.
std::optional<ListFileChoice> AskListFile(QWidget* parent, const QString& caption,
                                          const std::vector<OutputFormat>& formats);

// Writes `contents` to `path` (kSharedFileMode); on failure a box names the file and the
// system's reason under the current language's "Error". True when written.
bool SaveListFile(QWidget* parent, const QString& path, const std::string& contents);

}  // namespace scanvale
