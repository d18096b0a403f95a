// Material descriptions: a model number and its data, evaluated to n + ik at a
// wavelength (eval_nk), read unevaluated (read_material) or written (write_material).
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "materials_io/text_records.h"

namespace materials_io {

// The files a material description can be read from, chosen by the source selector
// isrc: 1 the sequence file, 2 the f1d sample file, any other value the stack file.
struct MaterialFiles {
  RecordReader* stack = nullptr;
  RecordReader* sequence = nullptr;
  RecordReader* f1d = nullptr;
  // When set, receives the identity of every n,k table file opened.
  std::vector<platform::FileId>* opened = nullptr;
  RecordReader* pick(int isrc) const { return isrc == 1 ? sequence : isrc == 2 ? f1d : stack; }
};

// Reads the description at the current record of the selected file and evaluates it
// at lambda (micrometres). ierr = -1 after any read or open error; lkneg true for a
// constant index with k < 0. nk is left unchanged by model 5 and by a table with no
// row at or beyond lambda.
void eval_nk(cplx& nk, double lambda, int isrc, const MaterialFiles& files, int& ierr,
             bool& lkneg);
// Reads one description without evaluating it; par receives up to five coefficients.
void read_material(RecordReader& file, int& itype, cplx& nk, std::string& name, double par[5],
                   int& ierr);
// Writes one description so that read_material and eval_nk read it back.
void write_material(RecordWriter& file, int itype, cplx nk, const std::string& name, double c1,
                    double c2, double c3, double c4, double c5, int& ierr);

}  // namespace materials_io
