#pragma once
// Qt's own texts (the standard buttons of message boxes such as OK and Cancel, the file
// dialog) in the program's language, from the qtbase catalogues of Debian's
// qt6-translations-l10n. The language switch calls it; English needs no catalogue.
//
//   UseQtTranslations("French");   // "English", "Chinese" or "French", as g_CurLanguage

#include <string>

namespace scanvale {

// False when the language's catalogue could not be loaded: Qt's texts are then English.
bool UseQtTranslations(const std::string& language);

}  // namespace scanvale
