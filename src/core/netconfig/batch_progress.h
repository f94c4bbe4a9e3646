#pragma once
// The batch dialog's status line while a run sends one row after the other: which row goes
// now, out of how many, and about how long the rest will take. The estimate is the mean time
// of the rows ended so far times the rows left (the one being sent included); before the
// first row has ended it is the guess the caller gives (the listening time of the mode).
//
//   BatchRunProgress progress(rows, kGuess, Clock::now());
//   ... after each row:  progress.RowEnded(Clock::now());
//   label = BatchStatusText(Messages(), progress);  // "Sending 4 of 20, about 52 s left"

#include <chrono>
#include <string>

#include "language/messages.h"

namespace scanvale {

class BatchRunProgress {
 public:
  using Clock = std::chrono::steady_clock;

  BatchRunProgress(int rows, std::chrono::milliseconds perRowGuess, Clock::time_point start);

  void RowEnded(Clock::time_point now);

  int Rows() const { return rows_; }
  int Done() const { return done_; }
  // The row being sent now, from 1; Rows() once every row has ended.
  int Current() const { return done_ < rows_ ? done_ + 1 : rows_; }
  std::chrono::milliseconds Remaining() const;

 private:
  int rows_;
  int done_ = 0;
  std::chrono::milliseconds perRowGuess_;
  Clock::time_point start_;
  Clock::time_point lastEnd_;
};

// A time the user reads: whole seconds (rounded up) under a minute, else whole minutes
// (rounded to the nearest), in the current language ("%d s", "%d min").
std::string DurationText(const MessageTexts& texts, std::chrono::milliseconds time);

// "Sending %d of %d, about %s left".
std::string BatchStatusText(const MessageTexts& texts, const BatchRunProgress& progress);

}  // namespace scanvale
