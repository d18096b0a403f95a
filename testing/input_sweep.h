// Test support: runs a program on damaged copies of a valid set of input files
// (every truncation of one file, and a few corruptions of each of its lines)
// and collects every run that does not end the way bad input must end: a normal
// exit with a status of the documented set, a message before a failure status,
// no sanitizer report, no hang.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

using FileSet = std::map<std::string, std::string>;  // name -> text, lines ended by LF

// The variants of one file of the set: its first k lines for k = 0..all, and
// each line replaced in turn by each of the texts in `corruptions`. Each
// variant is named for the failure report.
struct Variant {
  std::string name;
  FileSet files;
};
std::vector<Variant> damaged_variants(const FileSet& files, const std::string& target,
                                      const std::vector<std::string>& corruptions);

// Runs every variant in a fresh folder and returns a description of each run
// that breaks the rules above; `statuses` holds the failure statuses documented
// (1, the normal end, is always accepted).
std::vector<std::string> sweep(const std::string& program, const std::vector<Variant>& variants,
                               const std::set<int>& statuses);

// A rich valid set of files for either program: a stack with films, a type-4
// and a slanted type-5 grating (its samples in "grating.f1d"), a polygon and a
// cosine profile and a sequence include ("seq.txt"), orders -2..2; results
// ("res.txt"), a diffraction matrix ("dm") and a project file ("proj.txt") go
// to files. `conical` gives the profiles' media as constants, as rcwa1d_conical
// reads them, and an azimuth of 30 degrees.
FileSet rich_input_files(bool conical);

// Sweeps every damaged variant of the file `target` of the set (its truncations
// and its lines replaced by "x", an empty line, 1e308, -1, 2147483647 and -2147483648) and
// adds a test failure for each run that breaks the rules.
void expect_sound_ends(const std::string& program, const FileSet& files, const std::string& target);

// The statuses the README's exit-status table lists (750 as the 8 bits 238), but those of
// the command line (97, 98), which a sweep of the files cannot meet.
const std::set<int>& documented_statuses();

}  // namespace testing_support
