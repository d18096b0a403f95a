/*
 * Builds damaged copies of a valid input set, runs a program on them and describes the runs that
 * end badly. A file's text is split into lines, cut short or altered line by line, and joined
 * again into complete file sets. The sweep writes such a set to its own folder, runs the program
 * there and judges the end by time, signal, sanitizer output, status and last message. The
 * descriptions come back as strings, which become test failures only in the last step.
 */
#include "testing/input_sweep.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "testing/temp_dir.h"

namespace testing_support {

namespace {

// A final LF adds no empty line, but empty lines inside the text are kept: "a\n\nb\n" gives "a",
// "", "b". Empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find('\n', b);
    // A last line without LF runs to the end of the text; b then becomes size + 1, which ends the
    // loop.
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return lines;
}

// Ends each line it writes with LF, also a last line that had none in the source text. A count
// beyond the number of lines takes them all.
std::string join_lines(const std::vector<std::string>& lines, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

// The last console line that is not the pause prompt, without its line end.
std::string last_message(const std::string& output) {
  std::vector<std::string> lines = split_lines(output);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    std::string l = *it;
    // Splitting at LF leaves the CR of a console line in place, and the prompt would not compare
    // equal with it.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l == "hit any key to finish") continue;
    return l;
  }
  return std::string();
}

// Tells a message from a blank or purely numeric last line. The cast matters because isalpha is
// undefined for negative char values.
bool has_letter(const std::string& s) {
  for (char c : s)
    if (std::isalpha(static_cast<unsigned char>(c))) return true;
  return false;
}


}  // namespace

// For n lines and c corruptions this gives n + 1 + n * c variants: the 3 lines of "kelmar.ctr"
// with 6 corruptions give 4 + 18 = 22. A target that is not in the set throws std::out_of_range
// from at().
std::vector<Variant> damaged_variants(const FileSet& files, const std::string& target,
                                      const std::vector<std::string>& corruptions) {
  std::vector<Variant> variants;
  const std::vector<std::string> lines = split_lines(files.at(target));
  // The bound is inclusive: k = 0 gives an empty file and the last k the whole one, so the
  // undamaged input is run as well.
  for (std::size_t k = 0; k <= lines.size(); ++k) {
    Variant v{target + ": first " + std::to_string(k) + " lines", files};
    v.files[target] = join_lines(lines, k);
    variants.push_back(std::move(v));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const std::string& c : corruptions) {
      std::vector<std::string> changed = lines;
      changed[i] = c;
      Variant v{
          target + ": line " + std::to_string(i + 1) + " \"" + lines[i] + "\" -> \"" + c + "\"",
          files};
      v.files[target] = join_lines(changed, changed.size());
      variants.push_back(std::move(v));
    }
  }
  return variants;
}

std::vector<std::string> sweep(const std::string& program, const std::vector<Variant>& variants,
                               const std::set<int>& statuses) {
  // A hang guard only: a sound run of these fixtures takes milliseconds.
  constexpr double kHangSeconds = 60.0;
  std::vector<std::string> faults;
  for (const Variant& v : variants) {
    // Made anew for each variant and removed at the end of the pass, so output files of one run
    // cannot affect the next.
    TempDir dir;
    for (const auto& [name, text] : v.files) dir.write(name, text);
    const RunResult r = run_program(program, {}, dir.dir(), "", kHangSeconds);
    std::string fault;
    // Must come before the signal check: the runner ends a late program with SIGKILL, which would
    // otherwise be reported as signal 9.
    if (r.timed_out) {
      fault = "no end within the time bound";
    } else if (r.signal != 0) {
      fault = "ended by signal " + std::to_string(r.signal);
    } else if (r.errors.find("Sanitizer") != std::string::npos ||
               r.errors.find("runtime error") != std::string::npos ||
               r.status == kAddressSanitizerStatus || r.status == kUndefinedSanitizerStatus) {
      fault = "sanitizer report";
    } else if (r.status != 1 && statuses.count(r.status) == 0) {
      fault = "undocumented status " + std::to_string(r.status);
    } else if (r.status != 1 && !has_letter(last_message(r.output))) {
      fault = "status " + std::to_string(r.status) + " without a message";
    }
    if (!fault.empty()) {
      // Keeps at most 600 characters of the error output, so a long sanitizer report does not
      // swamp the failure list.
      std::string err = r.errors.substr(0, 600);
      faults.push_back(v.name + ": " + fault + " (status " + std::to_string(r.status) +
                       ", last line \"" + last_message(r.output) + "\"" +
                       (err.empty() ? std::string() : ", errors: " + err) + ")");
    }
  }
  return faults;
}

// The texts refer to one another by file name, so a renamed key must also be changed in the text
// that names it, as "seq.txt" in the stack.
FileSet rich_input_files(bool conical) {
  const std::string media_2 = conical ? "(1.0,0.0)\n(1.5,0.0)\n" : "0\n(1.0,0.0)\n0\n(1.5,0.0)\n";
  const std::string media_3 = conical ? "(1.0,0.0)\n(1.6,0.0)\n" : "0\n(1.0,0.0)\n0\n(1.6,0.0)\n";
  return {
      {"kelmar.ctr", "input.txt\nstack.txt\nout.ctr\n"},
      {"input.txt", std::string("-2\n2\n15.0\n") + (conical ? "30.0" : "0.0") + "\n0.6328\nT\nT\n"},
      {"stack.txt",
       "1D_Stack\n0.8\n6\n"
       "0\n(1.0,0.0)\n0.1\n"
       "3\n1.45\n0.004\n0.0\n0.05\n"
       "1\n0\n(1.38,0.0)\n0.1\n"
       "4\n2\n0\n(1.0,0.0)\n0.2\n0\n(2.0,0.05)\n0.6\n0.15\n"
       "5\ngrating.f1d\n0.1 10 // slanted\n"
       "2\n" +
           media_2 +
           "3\n0.0 0.05\n0.4 0.08\n0.8 0.05\n"
           "3\n" +
           media_3 +
           "0.2\n0.02\n"
           "8\nseq.txt\n1.5\n"},
      {"grating.f1d",
       "8\n0\n(1.0,0.0)\n0\n(1.0,0.0)\n0\n(1.5,0.0)\n0\n(1.5,0.0)\n"
       "0\n(1.5,0.0)\n0\n(1.0,0.0)\n0\n(1.0,0.0)\n0\n(1.0,0.0)\n"},
      {"seq.txt",
       "1D_Stack_Sequence\n2\n"
       "1\n0\n(1.7,0.0)\n0.05\n"
       "4\n2\n0\n(1.0,0.0)\n0.5\n0\n(1.5,0.0)\n1.0\n0.08\n"},
      {"out.ctr",
       "T\n6\nF\nres.txt\n1\nF\n-2 -2\n2 2\n0 0\n0 "
       "0\ndm\n0\n0\n0\n1\nT\nproj.txt\n"},
  };
}

void expect_sound_ends(const std::string& program, const FileSet& files,
                       const std::string& target) {
  // The replacements cover text that is no number, an empty line, a value near the top of the
  // double range, a negative one and both ends of a 32-bit int.
  const auto variants =
      damaged_variants(files, target, {"x", "", "1e308", "-1", "2147483647", "-2147483648"});
  // ADD_FAILURE does not stop the test, so one sweep reports every fault it found.
  for (const std::string& f : sweep(program, variants, documented_statuses())) ADD_FAILURE() << f;
}

// The set is built on the first call and shared by later ones. Status 1 is absent because the
// sweep accepts it by itself.
const std::set<int>& documented_statuses() {
  static const std::set<int> s = [] {
    std::set<int> v = {100, 101, 102, 111, 112, 113, 10, 16, 17, 18, 19, 20, 21,  46,  47, 48,
                       37,  38,  70,  151, 84,  85,  60, 90, 91, 92, 93, 94, 95, 96, 238, 201, 99};
    for (int i = 11; i <= 15; ++i) v.insert(i);
    for (int i = 22; i <= 34; ++i) v.insert(i);
    for (int i = 40; i <= 45; ++i) v.insert(i);
    for (int i = 51; i <= 59; ++i) v.insert(i);
    // This range repeats 70 from the list above, which a set absorbs.
    for (int i = 61; i <= 72; ++i) v.insert(i);
    for (int i = 80; i <= 83; ++i) v.insert(i);
    return v;
  }();
  return s;
}

}  // namespace testing_support
