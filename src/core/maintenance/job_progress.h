#pragma once
// How far the main window's version, restart and factory-default runs have come, for its
// result line ("%d of %d done"). Runs may overlap (a factory default while a restart runs);
// their jobs count together until the last run has ended.

#include <string>

#include "language/messages.h"

namespace scanvale {

struct tJobProgress {
  int done = 0;
  int total = 0;

  void RunStarted(int jobs) { total += jobs; }
  void JobDone() {
    if (done < total) ++done;
  }
  void Reset() { done = total = 0; }
  std::string Text(const MessageTexts& texts) const {
    return FillMessage(texts.Text(Msg::JobsDone), {std::to_string(done), std::to_string(total)});
  }
};

}  // namespace scanvale
