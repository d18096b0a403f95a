/*
 * Both makers leave detail empty; they differ in whether the text still has to be edited into a
 * console record.
 */
#include "planar/run_failure.h"

#include "materials_io/text_records.h"

namespace planar {

RunFailure RunFailure::message(int status, const std::string& text, PauseKind pause) {
  return RunFailure{status, materials_io::edit_list({materials_io::WriteItem(text)}), pause, {}};
}

// Stores line unchanged, since open_run_files has already edited it with its own format.
RunFailure RunFailure::record(int status, const std::string& line, PauseKind pause) {
  return RunFailure{status, line, pause, {}};
}

}  // namespace planar
