#pragma once
// The window program reads no command line of its own, except the two questions a desktop
// program is expected to answer without opening a window (and without needing a display).

#include <optional>

namespace scanvale {

// Answers --version and --help on stdout. Returns the exit status when one of them was asked,
// nothing when the window should start; every other argument is left to Qt.
std::optional<int> AnswerInformationOptions(int argc, char** argv);

}  // namespace scanvale
