#include "planar/setup.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "materials_io/file_names.h"
#include "materials_io/materials.h"
#include "numerics/lapack.h"
#include "planar/input_guard.h"
#include "planar/layer_records.h"
#include "planar/output_checks.h"
#include "planar/output_init.h"
#include "planar/result_names.h"
#include "planar/stack_check.h"
#include "planar/stack_driver.h"
#include "platform/platform.h"

namespace planar {

using materials_io::ReadItem;
using materials_io::RecordReader;
using materials_io::RecordWriter;
using materials_io::WriteItem;

namespace {

// A command-line argument that holds text but no readable value.
constexpr int kStatusBadArgument = 97;
// An iter whose digits the result-file names cannot hold.
constexpr int kStatusIterTooLarge = 98;

// Fits init_output to the InitOutputFn signature, so that read_output_control can call it through
// the dialect. iout may still be negative here, since its magnitude is taken only after this call.
void planar_init_output(const RunConfig& cfg, int iout, int& ierr, int& nstem) {
  init_output(iout, cfg.i_eff, cfg.i_format, cfg.ipol, cfg.ordmin_r, cfg.ordmax_r, cfg.n,
              cfg.fname_out, ierr, nstem);
}

const SetupDialect kPlanar = {
    "*         RCWA Grating Solver 1D           *",
    PauseKind::finish,
    PauseKind::open_error,
    true,
    10,
    true,
    {".rte", ".rtm", ".tte", ".ttm"},
    planar_init_output,
    {
        {" opening error kelmar.ctr", 100},
        {" read error kelmar.ctr", 102},
        {" read error: iomin,iomax", 11},
        {" read error stack ID ", 70},
        {" Select 1D stack File ", 151},
        {" read error: theta_i (input)", 12},
        {" read error: phi_i (input)", 13},
        {" read error: lambda (input)", 14},
        {" read error: pol_te/tm (input)", 15},
        {" error: iomax < iomin (no orders)", 10},
        {" error: order 0 not in iomin..iomax", 18},
        {" read error: perd (stack)", 20},
        {" read error: nlayer (stack)", 21},
        {" read error: eps (stack, superstrate)", 17},
        {" error: Imag(n)<0 (input)", 16},
        {" read error: thickness (stack)", 28},
        {" read error: lfout", 51},
        {" read error: iout", 52},
        {" read error: l_info", 53},
        {" read error: fname_out", 54},
        {" read error: i_eff", 55},
        {" logical error: Check both TE and TM for ellipsometric parameters !", 201},
        {" read error: lpercent", 57},
        {" read error: nop", 58},
        {" read error: fname out_mat", 59},
        {" read error: i_format", 56},
        {" error output initialization", 90},
    },
    false,
    run_bytes,
    run_calls_library,
    {".re", ".rm", ".te", ".tm"},
};

// One list-directed read statement; true when every item got its value. An input that
// ends before a value counts as a read error of that record.
bool read_ok(RecordReader& f, std::initializer_list<ReadItem> items) {
  return !materials_io::failed(f.read(items));
}

void say(std::initializer_list<WriteItem> items) { RecordWriter::console().write_list(items); }

void say_formatted(const char* fmt, std::initializer_list<WriteItem> items) {
  RecordWriter::console().write_formatted(materials_io::Format(fmt), items);
}

// The text of a command-line argument: its first 128 characters.
std::string argument_text(const char* arg) {
  std::string text(arg);
  if (text.size() > 128) text.resize(128);
  return text;
}

// Reads one value of a command-line argument; the value is left as it was when the text
// holds none (it is empty or blank). False when the text holds something that does not
// read as a value of the kind (a finite real, or an integer).
template <typename T>
bool read_argument(const char* arg, T& value) {
  T v = value;
  const materials_io::ReadStatus s = RecordReader::from_text(argument_text(arg))->read({v});
  if (s == materials_io::ReadStatus::error) return false;
  if (s == materials_io::ReadStatus::ok) {
    if constexpr (std::is_floating_point_v<T>) {
      if (!std::isfinite(v)) return false;
    }
    value = v;
  }
  return true;
}

// stem // digits of iter // ".txt", the stem ending before the first pair of blanks.
std::string iter_name(const std::string& fname_out, int iter) {
  const int p = materials_io::name_len(fname_out);
  return materials_io::make_name(fname_out.substr(0, static_cast<std::size_t>(p)) +
                                 iter_digits(iter) + ".txt");
}

// |v|, with the one magnitude an int cannot hold, that of -2147483648, taken as the
// largest int: both are output modes of 7 and more.
int magnitude(int v) {
  return v == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(v);
}

}  // namespace

RunFailure SetupDialect::fail(SetupMsg m) const {
  const SetupMessage& e = msg[static_cast<int>(m)];
  return RunFailure::message(e.status, e.text, pause);
}

const SetupDialect& planar_setup_dialect() { return kPlanar; }

RunFailure not_enough_memory(PauseKind pause) {
  return RunFailure::message(99, " error: not enough memory", pause);
}

Outcome check_run_memory(const SetupDialect& d, const RunConfig& cfg) {
  if (!d.run_bytes) return std::nullopt;
  // A name not yet read is blank; one that begins with 0 asks for no file.
  bool matrix_files = false;
  for (int i = 0; i < 4; ++i)
    matrix_files |= d.out_mat_ext[i] && cfg.out_mat[i][0] != '0' && cfg.out_mat[i][0] != ' ';
  const bool library = !d.run_calls_library || d.run_calls_library(cfg.kinds);
  // The margin holds what the count leaves out: the files' buffers, texts and rows, and
  // the room the allocator cannot give back between the layers' matrices (up to 6 %).
  double need = d.run_bytes(cfg.n, cfg.kinds, cfg.ipol, matrix_files) * 1.1 + 2.0 * 1048576.0;
  if (library) need += numerics::lapack::library_buffer_bytes();
  if (!(need <= platform::memory_room())) return not_enough_memory(d.pause);
  if (library) numerics::lapack::take_library_buffer();
  return std::nullopt;
}

int read_command_line(int argc, char** argv, RunConfig& cfg) {
  cfg.nargs = argc > 1 ? argc - 1 : 0;
  cfg.param[0] = cfg.param[1] = 0.0;
  cfg.param_sel[0] = cfg.param_sel[1] = 0;
  cfg.iter = 0;

  std::string arg1 = cfg.nargs >= 1 ? std::string(argv[1]) : std::string();
  arg1.resize(60, ' ');
  say({"arg    : ", arg1});

  cfg.npar = cfg.nargs >= 4 ? 2 : 1;
  const bool read[5] = {
      cfg.nargs < 1 || read_argument(argv[1], cfg.param[0]),
      cfg.nargs < 2 || read_argument(argv[2], cfg.param_sel[0]),
      cfg.nargs < 3 || read_argument(argv[3], cfg.iter),
      cfg.nargs < 4 || read_argument(argv[4], cfg.param[1]),
      cfg.nargs < 5 || read_argument(argv[5], cfg.param_sel[1]),
  };
  for (int k = 0; k < 5; ++k)
    if (!read[k]) return k + 1;
  return 0;
}

void write_banner(const SetupDialect& dialect) {
  const std::string stars(44, '*');
  std::string version = "*         V9.2 (X64) 15-07-2021";
  // 43 characters plus the closing star make 44, the width of the star lines; a longer version
  // text would be cut here.
  version.resize(43, ' ');
  version += '*';
  say({});
  say({stars});
  say({dialect.title_line});
  say({version});
  say({"*  Parallel Looping & Improved Slanted     *"});
  say({stars});
  say({});
}

Outcome command_line_and_banner(const SetupDialect& d, int argc, char** argv, RunConfig& cfg) {
  const int bad = read_command_line(argc, argv, cfg);
  write_banner(d);
  if (bad != 0) {
    // Arguments 1 and 4 are reals, the others integers.
    const char* kind = bad == 1 || bad == 4 ? "a finite number" : "an integer";
    return RunFailure::message(kStatusBadArgument,
                               " error: command-line argument " + std::to_string(bad) +
                                   " cannot be read as " + kind + ": " + argument_text(argv[bad]),
                               d.pause);
  }
  write_scan_echo(cfg);
  // Result-file names hold the last four digits of iter, so that larger values would
  // share files (10000 and 10001 alike).
  if (std::llabs(static_cast<long long>(cfg.iter)) > 9999)
    return RunFailure::message(kStatusIterTooLarge, " error: iter must be -9999 to 9999", d.pause);
  return std::nullopt;
}

void write_scan_echo(const RunConfig& cfg) {
  say({});
  if (cfg.npar == 1) {
    say({"parameter : ", cfg.param[0]});
  } else {
    say({"parameter 1: ", cfg.param[0], " 2: ", cfg.param[1]});
  }
  say({"iter = ", cfg.iter});
}

// A file counts as open only when its reader exists and, if the dialect asks for locks, the lock
// was obtained; otherwise the reader is dropped and the open failure path runs.
Outcome open_run_files(const SetupDialect& d, RunConfig& cfg, RunFiles& files) {
  const std::string ctr_name = "kelmar.ctr";
  if (d.ctr_exists_test && !platform::file_exists(ctr_name)) return d.fail(SetupMsg::ctr_missing);
  for (int attempt = 1; attempt <= d.ctr_attempts && !files.ctr; ++attempt) {
    files.ctr = RecordReader::open_file(ctr_name);
    if (files.ctr && d.lock_inputs && !platform::lock_shared(files.ctr->handle()))
      files.ctr.reset();
    // With a single attempt a failure goes straight to the error return. With ten, each failed
    // attempt, the last one included, waits and pauses, which gives another process time to
    // release the file.
    if (!files.ctr && d.ctr_attempts > 1) {
      platform::sleep_ms(10);
      platform::console_pause("wait");
    }
  }
  // A control file that could not be opened cannot give its names.
  if (!files.ctr) return d.fail(SetupMsg::ctr_read);
  // The identity is taken from the open handle, not from the name, and outlives the reader.
  // check_inputs_kept needs it after the control and input files have been closed.
  files.input_ids[0] = platform::file_id(files.ctr->handle());

  std::unique_ptr<RecordReader>* targets[3] = {&files.input, &files.stack, &files.outctl};
  // The control file names the input, stack and output-control files in this order, one per
  // record. Each is opened before the next name is read, so the first failure hides later ones.
  for (int i = 0; i < 3; ++i) {
    std::string name = materials_io::make_name("");
    if (!read_ok(*files.ctr, {materials_io::text_item(name, materials_io::kNameLength)}))
      return d.fail(SetupMsg::ctr_read);
    if (i == 1) cfg.stack_name = name;
    *targets[i] = RecordReader::open_file(materials_io::name_path(name));
    if (*targets[i] && d.lock_inputs && !platform::lock_shared((*targets[i])->handle()))
      targets[i]->reset();
    if (!*targets[i]) {
      const auto rec = materials_io::edit_formatted(
          materials_io::Format("(' opening error:  ',A240)"), {WriteItem(name)});
      // The status tells which file failed: 111 input, 112 stack, 113 output control. This failure
      // uses open_pause, unlike the other failures of the set-up.
      return RunFailure::record(111 + i, rec.lines.empty() ? std::string() : rec.lines.front(),
                                d.open_pause);
    }
    files.input_ids[i + 1] = platform::file_id((*targets[i])->handle());
  }
  return std::nullopt;
}

// Replaces one run value. A selector without a case, such as 3, changes nothing and gives no
// message.
void apply_override(RunConfig& cfg, double value, int selector) {
  switch (selector) {
    case 0:
      cfg.lambda = value;
      break;
    case 1: {
      // Truncation toward zero; kept within the 32-bit range so that -iomax exists.
      const double t = std::trunc(value);
      const double lim = 2147483647.0;
      // The range is symmetric: 5.7 gives -5 .. 5. A value of -3 gives iomin = 3 and iomax = -3,
      // hence n = -5, which the caller rejects as having no orders.
      cfg.iomax = static_cast<int>(t > lim ? lim : (t < -lim ? -lim : t));
      cfg.iomin = -cfg.iomax;
      break;
    }
    case 2:
      cfg.theta_i = value;
      break;
    case 4:
      cfg.phi_i = value;
      break;
    default:
      break;
  }
}

Outcome read_input_and_stack_head(const SetupDialect& d, RunConfig& cfg, RunFiles& files) {
  RecordReader& in = *files.input;
  RecordReader& st = *files.stack;

  if (!read_ok(in, {cfg.iomin})) return d.fail(SetupMsg::iomin_iomax);
  if (!read_ok(in, {cfg.iomax})) return d.fail(SetupMsg::iomin_iomax);

  std::string id(10, ' ');
  if (!read_ok(st, {materials_io::text_item(id, 10)})) return d.fail(SetupMsg::stack_id_read);
  if (id != std::string("1D_Stack").append(2, ' ')) return d.fail(SetupMsg::stack_id_wrong);
  files.ctr.reset();

  if (!read_ok(in, {cfg.theta_i})) return d.fail(SetupMsg::theta_i);
  if (!read_ok(in, {cfg.phi_i})) return d.fail(SetupMsg::phi_i);
  if (!read_ok(in, {cfg.lambda})) return d.fail(SetupMsg::lambda);

  if (cfg.nargs >= 1) apply_override(cfg, cfg.param[0], cfg.param_sel[0]);
  if (cfg.npar == 2) apply_override(cfg, cfg.param[1], cfg.param_sel[1]);

  // The order set must hold at least one order, and order 0 (the incident one).
  const long long n = static_cast<long long>(cfg.iomax) - cfg.iomin + 1;
  if (n < 1) return d.fail(SetupMsg::no_orders);
  if (cfg.iomin > 0 || cfg.iomax < 0) return d.fail(SetupMsg::no_order0);
  // A count beyond 32 bits has arrays that no memory holds; any other count is checked
  // against the memory the process can still be given before any array is allocated.
  if (n > std::numeric_limits<int>::max()) return not_enough_memory(d.pause);
  cfg.n = static_cast<int>(n);
  if (auto f = check_run_memory(d, cfg)) return f;
  // k0 = 2 pi / lambda: a wavelength of zero or below (also a scan value) has no fields.
  if (!(cfg.lambda > 0.0)) return RunFailure::message(37, " error: lambda <= 0", d.pause);

  if (!read_ok(in, {cfg.pol_te})) return d.fail(SetupMsg::pol);
  if (!read_ok(in, {cfg.pol_tm})) return d.fail(SetupMsg::pol);
  cfg.ipol = cfg.pol_te ? (cfg.pol_tm ? 1 : 2) : (cfg.pol_tm ? 3 : 0);

  if (!read_ok(st, {cfg.perd})) return d.fail(SetupMsg::perd);
  // The orders' lateral wave numbers step by 2 pi / perd.
  if (!(cfg.perd > 0.0)) return RunFailure::message(38, " error: perd <= 0 (stack)", d.pause);
  if (!read_ok(st, {cfg.nlayer})) return d.fail(SetupMsg::nlayer);

  int ierr = 0;
  bool lkneg = false;
  materials_io::MaterialFiles mf;
  mf.stack = &st;
  mf.opened = &files.stack_input_ids;
  materials_io::eval_nk(cfg.nk_sup, cfg.lambda, 0, mf, ierr, lkneg);
  if (ierr != 0) return d.fail(SetupMsg::eps_halfspace);
  if (lkneg) return d.fail(SetupMsg::kneg_halfspace);
  const double nr = cfg.nk_sup.real(), ni = cfg.nk_sup.imag();
  double er = nr * nr - ni * ni;
  double ei = 2.0 * nr * ni;

  if (!read_ok(st, {cfg.d_sup})) return d.fail(SetupMsg::thickness);

  cfg.k0 = 6.283185307179586 / cfg.lambda;
  cfg.k0sq = cfg.k0 * cfg.k0;
  er *= cfg.k0sq;
  ei *= cfg.k0sq;
  cfg.eps_sup = cplx(er, ei);
  files.input.reset();
  return std::nullopt;
}

Outcome read_output_control(const SetupDialect& d, RunConfig& cfg, RunFiles& files) {
  RecordReader& oc = *files.outctl;
  using materials_io::kNameLength;

  if (!read_ok(oc, {cfg.lfout})) return d.fail(SetupMsg::lfout);
  if (!read_ok(oc, {cfg.iout})) return d.fail(SetupMsg::iout);
  if (!read_ok(oc, {cfg.l_info})) return d.fail(SetupMsg::l_info);
  // Each output name as the run builds it, uncut: the first that 260 characters cannot
  // hold stops the run before the output initialisation.
  std::string too_long;
  auto keep_whole = [&](const std::string& name) {
    if (too_long.empty() && name.size() > static_cast<std::size_t>(kNameLength)) too_long = name;
  };
  std::string whole;
  if (!read_file_name(oc, cfg.fname_out, whole)) return d.fail(SetupMsg::fname_out);
  if (cfg.iter != 0) {
    cfg.fname_out = iter_name(cfg.fname_out, cfg.iter);
    whole += iter_digits(cfg.iter) + ".txt";
  }
  if (cfg.lfout) keep_whole(whole);

  if (!read_ok(oc, {cfg.i_eff})) return d.fail(SetupMsg::i_eff);
  if (d.check_ell_pols && cfg.ipol != 1 && (cfg.i_eff == 5 || cfg.i_eff == 15))
    return d.fail(SetupMsg::ell_pols);
  if (auto f = check_result_kind(d, cfg)) return f;

  if (!read_ok(oc, {cfg.lpercent})) return d.fail(SetupMsg::lpercent);
  int unused1 = 0, unused2 = 0;
  if (!read_ok(oc, {cfg.ordmin_r, cfg.ordmin_t})) return d.fail(SetupMsg::nop);
  if (!read_ok(oc, {cfg.ordmax_r, cfg.ordmax_t})) return d.fail(SetupMsg::nop);
  if (!read_ok(oc, {unused1, unused2})) return d.fail(SetupMsg::nop);
  if (!read_ok(oc, {unused1, unused2})) return d.fail(SetupMsg::nop);
  for (int i = 0; i < 4; ++i) {
    if (!read_file_name(oc, cfg.out_mat[i], whole)) return d.fail(SetupMsg::out_mat);
    // A name that begins with 0 asks for no file and keeps its text.
    if (d.out_mat_ext[i] && cfg.out_mat[i][0] != '0') {
      materials_io::append_ext(cfg.out_mat[i], 4, d.out_mat_ext[i]);
      keep_whole(whole + d.out_mat_ext[i]);
    }
  }
  if (!read_ok(oc, {cfg.i_format})) return d.fail(SetupMsg::i_format);
  if (auto f = check_number_format(d, cfg)) return f;

  if (cfg.lfout) {
    const int a = magnitude(cfg.iout);
    if (a >= 1 && a <= 3 && cfg.iter == -1) cfg.iout = -cfg.iout;
  }
  // Every output is named before the output initialisation deletes or writes a file, so
  // that none of them can be an input file.
  if (!read_ok(oc, {cfg.lproject})) return d.fail(SetupMsg::out_mat);
  if (cfg.lproject) {
    if (!read_file_name(oc, cfg.fname_project, whole)) return d.fail(SetupMsg::out_mat);
    keep_whole(whole);
  }
  keep_whole(longest_order_name(d, cfg));
  if (!too_long.empty()) return name_too_long(d, too_long);
  files.outctl.reset();
  return std::nullopt;
}

Outcome prepare_outputs(const SetupDialect& d, RunConfig& cfg, const RunFiles& files) {
  if (auto f = check_inputs_kept(d, cfg, files)) return f;
  if (cfg.lfout) {
    int ierr = 0;
    d.init_output(cfg, cfg.iout, ierr, cfg.nstem);
    if (ierr != 0) return d.fail(SetupMsg::init_output);
  }
  cfg.iout = magnitude(cfg.iout);
  return std::nullopt;
}

void write_summary(RunConfig& cfg) {
  say({});
  say_formatted("(' Incidence Angle =',F8.2)", {cfg.theta_i});
  say_formatted("(' Azimuth Angle =',F8.2)", {cfg.phi_i});
  // The factor 1000 turns lambda from micrometres into nanometres: 0.55 prints as 550.00.
  say_formatted("(' Wavelength =',F8.2,' nm')", {cfg.lambda * 1000.0});
  // The angle was printed in degrees above and is in radians from here on, so 45 becomes about
  // 0.7854. A second call would convert it again. phi_i stays in degrees.
  cfg.theta_i = cfg.theta_i * 3.141592653589793 / 180.0;
  say_formatted("(' Truncation: ',I5,'   thru',I5)", {cfg.iomin, cfg.iomax});
  say_formatted("(' Stack File: ',A260)", {cfg.stack_name});
  say({});
}

Outcome planar_setup(int argc, char** argv, RunConfig& cfg, RunFiles& files) {
  const SetupDialect& d = planar_setup_dialect();
  if (auto f = command_line_and_banner(d, argc, argv, cfg)) return f;
  if (auto f = open_run_files(d, cfg, files)) return f;
  if (auto f = read_input_and_stack_head(d, cfg, files)) return f;
  if (auto f = read_output_control(d, cfg, files)) return f;
  // The stack's records are checked after the output-control records and before any file
  // is deleted or written: a bad record stops the run first, and every file they open is
  // guarded as an input.
  if (auto f = check_stack_records(d, planar_layer_dialect(), cfg, files)) return f;
  // The stack is known from here on (cfg.kinds); nothing has been deleted or written.
  if (auto f = check_run_memory(d, cfg)) return f;
  if (auto f = prepare_outputs(d, cfg, files)) return f;
  write_summary(cfg);
  return std::nullopt;
}

}  // namespace planar
