#pragma once
// What both programs print for --version.

#include <string>
#include <string_view>

namespace scanvale {

// "PROGRAM VERSION\n", with the project's version.
std::string VersionLine(std::string_view program);

}  // namespace scanvale
