#include "planar/layer_records.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "materials_io/file_names.h"
#include "planar/toeplitz.h"

namespace planar {

using materials_io::ReadItem;
using materials_io::ReadStatus;
using materials_io::RecordReader;

namespace {

struct LayerMessage {
  int status;
  const char* text;
};

const LayerMessage kLayerMessages[] = {
    {22, " read error: type (stack)"},
    {26, " error: Imag(n)<0 (stack)"},
    {27, " read error: eps (stack)"},
    {28, " read error: thickness (stack)"},
    {30, " read error: ns (stack/RF)"},
    {31, " read error: xs,ys (stack/RF)"},
    {32, " error: ns < 2 (stack/RF)"},
    {33, " read error: x0 (stack/RF)"},
    {34, " read error: y0 (stack/RF)"},
    {40, " read error: ieps (stack/RCWA)"},
    {41, " read error: epsl (stack/RCWA)"},
    {42, " read error: xs (stack/RCWA)"},
    {43, " open error: *.f1d file"},
    {44, " read error: name of *.f1d file"},
    {45, " ieps of *.f1d file does not comply with order"},
    {46, " error: slant of 90 degrees (stack/RCWA)"},
    {47, " error: ieps < 1 (stack/RCWA)"},
    {48, " ieps of *.f1d file is not a power of two"},
    {61, " read error layer type 6: n_read"},
    {62, " read error layer type 6: other"},
    {71, " read error layer type 7: n_read"},
    {72, " read error layer type 7: other"},
    {80, " read error: name of sequence"},
    {81, " read error: fak_thick"},
    {82, " open error sequence file"},
    {83, " read error seq: number of layers "},
    {84, " error: sequence include inside a sequence file"},
    {85, " error: negative number of layers (sequence)"},
};

// The offset of type-2 heights: the single-precision 0.05.
constexpr double kHeightOffset = static_cast<double>(0.05f);

bool read_ok(RecordReader& f, std::initializer_list<ReadItem> items) {
  return !materials_io::failed(f.read(items));
}

// Reads a grating record of type 4 or 5 up to its grating line: the ieps permittivities
// k0^2 nk nk into v, the boundaries (type 4) into xs, and the thickness and slant that
// parse_line takes from the line. status 0 or the record's error status.
void read_grating_data(materials_io::MaterialFiles& files, bool inline_steps, int& status,
                       int& isrc, double k0sq, double lambda, double perd, int n, int& ieps,
                       CVector& v, RVector& xs,
                       void (*parse_line)(const std::string&, double&, double&, int&),
                       double& thickness, double& slant);

RunFailure fail(int status, const LayerDialect& dialect) {
  const char* text = status == 26 ? dialect.kneg_text : layer_message(status);
  // fak_thick that cannot be read ends the run without a pause.
  return RunFailure::message(status, text, status == 81 ? PauseKind::none : dialect.pause);
}

const LayerDialect kPlanarLayers = {
    PauseKind::finish, " error: Imag(n)<0 (stack)", false, false, false, parse_grating_line,
};

// A medium of types 2, 3 given as a complex constant (n,k) in its own record, as the
// scaled permittivity k0^2 (n^2 - k^2, 2nk).
int read_constant_eps(RecordReader& cur, const LayerContext& ctx, cplx& eps) {
  cplx nk(0.0, 0.0);
  if (!read_ok(cur, {nk})) return 27;
  if (nk.imag() < 0.0) return 26;
  const double n = nk.real(), k = nk.imag();
  eps = cplx(ctx.k0sq * (n * n - k * k), ctx.k0sq * (2.0 * n * k));
  return 0;
}

// A material of types 1 to 3 as the scaled permittivity k0^2 (n^2 - k^2, 2nk).
int read_scaled_eps(LayerSource& src, const LayerContext& ctx, cplx& eps) {
  cplx nk(0.0, 0.0);
  int ierr = 0;
  bool lkneg = false;
  materials_io::eval_nk(nk, ctx.lambda, src.isrc, src.files(), ierr, lkneg);
  if (ierr != 0) return 27;
  if (lkneg) return 26;
  const double n = nk.real(), k = nk.imag();
  eps = cplx(ctx.k0sq * (n * n - k * k), ctx.k0sq * (2.0 * n * k));
  return 0;
}

// Restores isrc when read_rcwa_layer returns, also after an error.
struct SourceGuard {
  int& isrc;
  int saved;
  materials_io::MaterialFiles& files;
  ~SourceGuard() {
    isrc = saved;
    files.f1d = nullptr;
  }
};

bool is_power_of_two(int v) { return v >= 1 && (v & (v - 1)) == 0; }

// Types 6 to 9 after their type record: the sequence file's name and fak_thick from the
// stack file, then the open of the sequence with its identifier and nseq.
int read_include(LayerSource& src, int type, const LayerDialect& dialect) {
  RecordReader& st = *src.stack;
  using materials_io::kNameLength;
  using materials_io::text_item;

  if (type == 6 || type == 7) {
    const int n_read = type == 6 ? 61 : 71;
    const int other = type == 6 ? 62 : 72;
    int itype = 0, ierr = 0;
    cplx nk;
    std::string name = materials_io::make_name("");
    double par[5] = {0, 0, 0, 0, 0};
    materials_io::read_material(st, itype, nk, name, par, ierr);
    if (ierr != 0) return n_read;
    materials_io::read_material(st, itype, nk, name, par, ierr);
    if (ierr != 0) return type == 6 ? other : n_read;
    int c = 0;
    if (!read_ok(st, {c})) return other;
    // c records, none when c < 1, then three more (type 7: four).
    const int extra = type == 6 ? 3 : 4;
    for (long long i = 0; i < static_cast<long long>(std::max(c, 0)) + extra; ++i)
      if (materials_io::failed(st.skip_record())) return other;
  }
  std::string name = materials_io::make_name("");
  const bool extra_name = type == 9 && !dialect.type9_as_type8;
  if (extra_name && !read_ok(st, {text_item(name, kNameLength)})) return 80;
  if (!read_ok(st, {text_item(name, kNameLength)})) return 80;
  double fak = 1.0;
  if (!read_ok(st, {fak})) return 81;
  src.fak_thick = extra_name ? 1.0 : fak;

  src.sequence = RecordReader::open_file(materials_io::name_path(name));
  if (!src.sequence) return 82;
  if (src.opened) src.opened->push_back(platform::file_id(src.sequence->handle()));
  std::string id(20, ' ');
  if (!read_ok(*src.sequence, {text_item(id, 20)})) return 83;
  std::string want = "1D_Stack_Sequence";
  want.resize(20, ' ');
  if (id != want) return 83;
  int nseq = 0;
  if (!read_ok(*src.sequence, {nseq})) return 83;
  if (nseq < 0) return 85;
  src.nseq = nseq;
  // Held at the largest count: a sequence that holds fewer records ends at its first
  // missing one long before.
  src.records_left = static_cast<int>(std::min<long long>(
      std::numeric_limits<int>::max(), static_cast<long long>(src.records_left) + nseq));
  src.seq_count = 0;
  src.isrc = 1;
  return 0;
}

int read_layer_data(LayerSource& src, const LayerContext& ctx, LayerRecord& rec,
                    const LayerDialect& dialect) {
  const bool in_seq = src.isrc == 1;
  RecordReader& cur = src.current();
  switch (rec.type) {
    case 1: {
      if (int s = read_scaled_eps(src, ctx, rec.eps)) return s;
      if (!read_ok(cur, {rec.d})) return 28;
      if (in_seq) rec.d = rec.d * src.fak_thick;
      return 0;
    }
    case 2:
    case 3: {
      const bool as_read = dialect.media_as_constants;
      if (as_read) {
        if (int s = read_constant_eps(cur, ctx, rec.eps_1)) return s;
        if (int s = read_constant_eps(cur, ctx, rec.eps_2)) return s;
      } else {
        if (rec.type == 2 && !ctx.check_only)
          materials_io::RecordWriter::console().write_list({2});
        if (int s = read_scaled_eps(src, ctx, rec.eps_1)) return s;
        if (int s = read_scaled_eps(src, ctx, rec.eps_2)) return s;
      }
      rec.lpoly = rec.type == 2;
      if (rec.type == 3) {
        if (!read_ok(cur, {rec.x0})) return 33;
        if (!read_ok(cur, {rec.y0})) return 34;
        if (in_seq && !as_read) rec.y0 = rec.y0 * src.fak_thick;
        return 0;
      }
      if (!read_ok(cur, {rec.ns})) return 30;
      // A polygon needs two points at least: its coupling matrices are zero otherwise.
      if (rec.ns < 2) return 32;
      // The arrays grow with the points actually read: the count comes from the file.
      rec.xs.clear();
      rec.ys.clear();
      for (int j = 0; j < rec.ns; ++j) {
        double x = 0.0, y = 0.0;
        if (!read_ok(cur, {x, y})) return 31;
        if (!as_read) {
          if (in_seq) {
            y = (y - kHeightOffset) * src.fak_thick;
            x = x * ctx.perd;
          } else {
            y = y - kHeightOffset;
          }
        }
        rec.xs.push_back(x);
        rec.ys.push_back(y);
      }
      return 0;
    }
    case 4:
    case 5: {
      int status = 0;
      materials_io::MaterialFiles files = src.files();
      if (dialect.keep_grating_data || ctx.check_only) {
        read_grating_data(files, rec.type == 4, status, src.isrc, ctx.k0sq, ctx.lambda, ctx.perd,
                          ctx.n, rec.ieps, rec.epsl, rec.xs_seg, dialect.parse_line, rec.d,
                          rec.slant);
      } else {
        rec.E.resize(ctx.n);
        rec.A.resize(ctx.n);
        read_rcwa_layer(files, rec.type == 4, status, src.isrc, ctx.pol_te, ctx.pol_tm,
                        ctx.k0sq, ctx.lambda, rec.d, rec.slant, ctx.perd, ctx.n, rec.E, rec.A);
      }
      if (status != 0) return status;
      if (in_seq) rec.d = rec.d * src.fak_thick;
      return 0;
    }
    default:
      return read_include(src, rec.type, dialect);
  }
}

}  // namespace

const char* layer_message(int status) {
  for (const auto& m : kLayerMessages)
    if (m.status == status) return m.text;
  return "";
}

const LayerDialect& planar_layer_dialect() { return kPlanarLayers; }

Outcome next_layer_record(LayerSource& src, const LayerContext& ctx, LayerRecord& rec,
                          const LayerDialect& dialect) {
  if (src.isrc == 1) {
    ++src.seq_count;
    if (src.seq_count > src.nseq) {
      src.sequence.reset();
      src.isrc = 0;
      src.fak_thick = 1.0;
    }
  } else {
    src.fak_thick = 1.0;
  }

  rec = LayerRecord();
  int type = 0;
  if (!read_ok(src.current(), {type})) return fail(22, dialect);
  rec.type = (type >= 1 && type <= 9) ? type : 1;
  // Sequences do not nest; an include inside one would read from the stack file.
  if (src.isrc == 1 && rec.type >= 6) return fail(84, dialect);

  if (int s = read_layer_data(src, ctx, rec, dialect)) return fail(s, dialect);
  // A polygon whose points all share one x spans no part of the period: its coupling
  // matrices vanish as for a single point, and the step would give no numbers.
  if (rec.lpoly && std::adjacent_find(rec.xs.begin(), rec.xs.end(),
                                      std::not_equal_to<double>()) == rec.xs.end())
    return RunFailure::message(32, " error: polygon has no width (stack/RF)", dialect.pause);
  return std::nullopt;
}

void parse_grating_line(const std::string& line, double& thickness, double& slant, int& status) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  status = 0;
  double t = kNone;
  const ReadStatus rs = RecordReader::from_text(line)->read({t});
  // A blank line, a line whose first "/" comes before any value and a thickness that
  // is not a number leave no thickness.
  if (rs != ReadStatus::ok || std::isnan(t)) {
    status = 28;
    return;
  }
  thickness = t;

  slant = 0.0;
  const std::size_t p2 = line.find("//");
  if (p2 == std::string::npos) return;
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || first >= p2) return;
  const std::size_t p1 = line.find(' ', first + 1);
  if (p1 == std::string::npos || p1 >= p2) return;

  double s = kNone;
  const ReadStatus ss = RecordReader::from_text(line.substr(p1, p2 - p1))->read({s});
  if (ss == ReadStatus::error) {
    status = 28;
    return;
  }
  if (ss != ReadStatus::ok || std::isnan(s)) return;
  if (std::fabs(s) > 90.0) return;
  // cos(90 degrees) would stretch the layer to about 1e16 times its thickness.
  if (std::fabs(s) == 90.0) {
    status = 46;
    return;
  }
  slant = s;
}

namespace {

void read_grating_data(materials_io::MaterialFiles& files, bool inline_steps, int& status,
                       int& isrc, double k0sq, double lambda, double perd, int n, int& ieps,
                       CVector& v, RVector& xs,
                       void (*parse_line)(const std::string&, double&, double&, int&),
                       double& thickness, double& slant) {
  RecordReader& cur = *files.pick(isrc);
  SourceGuard guard{isrc, isrc, files};
  std::unique_ptr<RecordReader> f1d;
  ieps = 0;

  if (inline_steps) {
    status = 0;
    if (!read_ok(cur, {ieps})) {
      status = 40;
      return;
    }
    if (ieps < 1) {
      status = 47;
      return;
    }
  } else {
    std::string name = materials_io::make_name("");
    if (!read_ok(cur, {materials_io::text_item(name, materials_io::kNameLength)})) {
      status = 44;
      return;
    }
    f1d =
        RecordReader::open_file(materials_io::name_path(name), platform::OpenMode::read_or_create);
    if (!f1d) {
      status = 43;
      return;
    }
    if (files.opened) files.opened->push_back(platform::file_id(f1d->handle()));
    files.f1d = f1d.get();
    isrc = 2;
    status = 0;
    if (!read_ok(*f1d, {ieps})) {
      status = 40;
      return;
    }
    if (ieps < n) {
      status = 45;
      return;
    }
    // The sample route transforms with a radix-2 FFT.
    if (!is_power_of_two(ieps)) {
      status = 48;
      return;
    }
  }

  // The arrays grow with the values actually read: the count comes from the file.
  v.clear();
  xs.clear();
  cplx nk(0.0, 0.0);
  for (int k = 0; k < ieps; ++k) {
    int ierr = 0;
    bool lkneg = false;
    materials_io::eval_nk(nk, lambda, isrc, files, ierr, lkneg);
    if (ierr != 0) {
      status = 41;
      return;
    }
    if (lkneg) {
      status = 26;
      return;
    }
    v.push_back((k0sq * nk) * nk);
    if (inline_steps) {
      double x = 0.0;
      if (!read_ok(cur, {x})) {
        status = 42;
        return;
      }
      xs.push_back(isrc == 1 ? x * perd : x);
    }
  }
  if (!inline_steps) {
    f1d.reset();
    files.f1d = nullptr;
    isrc = guard.saved;
  }

  std::string line;
  if (materials_io::failed(cur.read_line(line, 260))) {
    status = 28;
    return;
  }
  parse_line(line, thickness, slant, status);
}

}  // namespace

void read_rcwa_layer(materials_io::MaterialFiles& files, bool inline_steps, int& status, int& isrc,
                     bool pol_te, bool pol_tm, double k0sq, double lambda, double& thickness,
                     double& slant, double perd, int n, CMatrix& E, CMatrix& A) {
  int ieps = 0;
  CVector v;
  RVector xs;
  read_grating_data(files, inline_steps, status, isrc, k0sq, lambda, perd, n, ieps, v, xs,
                    parse_grating_line, thickness, slant);
  if (status != 0) return;

  if (inline_steps) {
    if (pol_tm) {
      toeplitz_eps_steps(ieps, v, xs, perd, n, E, A);
    } else if (pol_te) {
      toeplitz_eps_steps_alt(ieps, v, xs, perd, n, E);
    }
  } else {
    if (pol_tm) {
      toeplitz_eps_samples(ieps, v, n, E, A);
    } else if (pol_te) {
      toeplitz_from_samples(ieps, v, n, E);
    }
  }
}

}  // namespace planar
