/*
 * Builds the --version line: program name, a blank, SCANVALE_VERSION and a newline.
 */
#include "support/program_version.h"

namespace scanvale {

std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += ' ';
  line += SCANVALE_VERSION;
  line += '\n';
  return line;
}

}  // namespace scanvale
