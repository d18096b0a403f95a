// Layer records of the stack file and of sequence files, the grating records of
// types 4 and 5 with their grating line and f1d sample file, and the layer loop that
// takes the records one by one and joins each layer to the stack states.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "materials_io/materials.h"
#include "materials_io/text_records.h"
#include "numerics/cmatrix.h"
#include "planar/run_config.h"
#include "planar/run_failure.h"
#include "planar/stack_driver.h"

namespace planar {

// Reading state of the layer loop: the current file (stack or sequence), the source
// selector isrc (0 stack, 1 sequence, 2 f1d sample file while one is read), the
// thickness factor of the open sequence and the record counts.
struct LayerSource {
  materials_io::RecordReader* stack = nullptr;  // owned by the caller
  std::unique_ptr<materials_io::RecordReader> sequence;
  int isrc = 0;
  double fak_thick = 1.0;
  int nseq = 0;
  int seq_count = 0;
  int records_left = 0;
  // When set, receives the identity of every sequence, f1d sample and n,k table file
  // that the records open.
  std::vector<platform::FileId>* opened = nullptr;

  materials_io::RecordReader& current() { return isrc == 1 ? *sequence : *stack; }
  materials_io::MaterialFiles files() const {
    materials_io::MaterialFiles f;
    f.stack = stack;
    f.sequence = sequence.get();
    f.opened = opened;
    return f;
  }
};

// What the reading needs of the run.
struct LayerContext {
  double lambda = 0.0;
  double k0sq = 0.0;
  double perd = 0.0;
  int n = 0;
  bool pol_te = false;
  bool pol_tm = false;
  // Read and check every value, but build no Toeplitz matrices and write nothing to the
  // console: the read of the stack ahead of the solution. Types 4 and 5 then keep ieps,
  // epsl and xs_seg as the dialect's keep_grating_data does.
  bool check_only = false;
};

// One layer record as read, with its scalings applied. `type` is 1 to 9; types 6 to 9
// carry nothing (they opened a sequence file).
struct LayerRecord {
  int type = 1;
  cplx eps;           // type 1: k0^2 (n + ik)^2
  double d = 0.0;     // types 1, 4, 5: thickness
  cplx eps_1, eps_2;  // types 2, 3: media above and below the profile
  bool lpoly = false;
  int ns = 0;
  RVector xs, ys;             // type 2 points
  double x0 = 0.0, y0 = 0.0;  // type 3 cosine
  double slant = 0.0;         // types 4, 5: degrees
  CMatrix E, A;               // types 4, 5: Toeplitz matrices (A when TM is requested)
  // Types 4, 5 when the dialect keeps the grating data, and in a check-only read: the
  // ieps permittivities k0^2 nk nk and, for type 4, the segment boundaries.
  int ieps = 0;
  CVector epsl;
  RVector xs_seg;
};

// The points at which a program reads layer records its own way.
struct LayerDialect {
  PauseKind pause;          // after a message (" read error: fak_thick" never pauses)
  const char* kneg_text;    // message of status 26
  bool media_as_constants;  // types 2, 3: media as complex constants (n,k), points as read
  bool type9_as_type8;      // type 9 reads no extra name and keeps fak_thick
  bool keep_grating_data;   // types 4, 5: keep ieps, epsl, xs_seg and build no E, A
  // Thickness and slant of a grating line; status 0 or the record's error status.
  void (*parse_line)(const std::string& line, double& thickness, double& slant, int& status);
};

// The planar reading of every layer record.
const LayerDialect& planar_layer_dialect();

// Messages of the layer records by status (26, 28, 40 to 48, 22 to 34, 61 to 85);
// an empty text for a status that has none.
const char* layer_message(int status);

// Takes the next layer record (the caller decreases records_left). A failure carries
// its message, status and pause.
Outcome next_layer_record(LayerSource& src, const LayerContext& ctx, LayerRecord& rec,
                          const LayerDialect& dialect = planar_layer_dialect());

// Reads a grating record of type 4 (inline true: segments in the record) or 5 (an f1d
// sample file) from files.pick(isrc), evaluates each permittivity as k0^2 nk nk, takes
// the thickness and slant from the grating line and builds E (and A when pol_tm).
// status: 0 or the record's error status. isrc is 2 while the samples are read and is
// restored.
void read_rcwa_layer(materials_io::MaterialFiles& files, bool inline_steps, int& status, int& isrc,
                     bool pol_te, bool pol_tm, double k0sq, double lambda, double& thickness,
                     double& slant, double perd, int n, CMatrix& E, CMatrix& A);

// The thickness (first value) and the slant (the first value between the first blank
// after the thickness and the first "//"; 0 without "//" or beyond 90 degrees) of a
// grating line of 260 characters. status 28 when no thickness can be read or the slant
// text is not a number, 46 for a slant of exactly +-90 degrees.
void parse_grating_line(const std::string& line, double& thickness, double& slant, int& status);

// The stack solution of a planar run from the substrate on: reads the substrate,
// joins it, takes every layer record (from the stack file or a sequence file) and
// joins the layer, and ends with the superstrate step. `stack` is the open stack file
// at the substrate's material description; it is closed here.
Outcome solve_stack(const RunConfig& cfg, std::unique_ptr<materials_io::RecordReader>& stack,
                    PlanarRun& run);

}  // namespace planar
