// How a failure travels up to the main routine: the console record to show, the
// pause that follows it (the planar program pauses, the conical one does not) and
// the exit status.
#pragma once

#include <optional>
#include <string>

namespace planar {

enum class PauseKind {
  finish,      // "hit any key to finish"
  open_error,  // "error open file"
  none,        // no pause
};

struct RunFailure {
  int status = 0;
  std::string line;  // the console record as shown, without its line end
  PauseKind pause = PauseKind::finish;
  std::string detail;  // a second record, shown after `line`, that names its cause; or empty

  // A message written as one list-directed record (its text begins with a blank).
  static RunFailure message(int status, const std::string& text,
                            PauseKind pause = PauseKind::finish);
  // A record already edited (the formatted open-failure record).
  static RunFailure record(int status, const std::string& line, PauseKind pause);
};

// nullopt: the stretch went well.
using Outcome = std::optional<RunFailure>;

}  // namespace planar
