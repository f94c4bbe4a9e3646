/*
 * Counts the rows that have ended and the time the latest one ended, and turns these into an
 * estimate of the time left and a status line. RowEnded is called once per finished row; Remaining
 * and BatchStatusText only read the counters.
 */
#include "netconfig/batch_progress.h"

#include <algorithm>

namespace scanvale {

using std::chrono::milliseconds;

BatchRunProgress::BatchRunProgress(int rows, milliseconds perRowGuess, Clock::time_point start)
    : rows_(std::max(rows, 0)), perRowGuess_(perRowGuess), start_(start), lastEnd_(start) {}

void BatchRunProgress::RowEnded(Clock::time_point now) {
  // Calls after the last row are ignored, so Done never exceeds Rows and Current stays at Rows.
  if (done_ >= rows_) return;
  ++done_;
  // The max keeps lastEnd_ from moving backwards when a caller passes an earlier time.
  lastEnd_ = std::max(now, lastEnd_);
}

milliseconds BatchRunProgress::Remaining() const {
  const int left = rows_ - done_;
  if (left <= 0) return milliseconds(0);
  // Example: 3 of 10 rows ended 30 s after start gives 10 s per row, times 7 left, 70 s.
  const milliseconds perRow =
      done_ == 0 ? perRowGuess_
                 : std::chrono::duration_cast<milliseconds>(lastEnd_ - start_) / done_;
  return perRow * left;
}

std::string DurationText(const MessageTexts& texts, milliseconds time) {
  // Rounded up, with at least 1: 0 ms reads "1 s", and 59,001 ms becomes 60 s, which is shown in
  // minutes.
  const long long seconds = std::max<long long>((time.count() + 999) / 1000, 1);
  if (seconds < 60)
    return FillMessage(texts.Text(Msg::DurationSeconds), {std::to_string(seconds)});
  // Rounded to the nearest minute: 89 s gives 1 min, 90 s gives 2 min.
  return FillMessage(texts.Text(Msg::DurationMinutes), {std::to_string((seconds + 30) / 60)});
}

std::string BatchStatusText(const MessageTexts& texts, const BatchRunProgress& progress) {
  return FillMessage(texts.Text(Msg::SendingRowOfRows),
                     {std::to_string(progress.Current()), std::to_string(progress.Rows()),
                      DurationText(texts, progress.Remaining())});
}

}  // namespace scanvale
