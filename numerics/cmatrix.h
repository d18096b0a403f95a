// The complex matrix and vector types shared by every routine of the system.
//
// Indexing is 0-based throughout the code: element (i, j) of a matrix, position i
// of a vector and order iomin + i all start at i = 0. Formulas written with 1-based
// indices are converted where they are coded.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace numerics {

using cplx = std::complex<double>;
using CVector = std::vector<cplx>;
using RVector = std::vector<double>;
using IVector = std::vector<int>;

// Square double-precision complex matrix of order n, column-major, leading
// dimension n, stored contiguously so that LAPACK and BLAS take it directly.
class CMatrix {
 public:
  CMatrix() = default;
  explicit CMatrix(int n) { resize(n); }

  // Sets the order and fills every element with 0.
  void resize(int n) {
    n_ = n > 0 ? n : 0;
    a_.assign(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_), cplx(0.0, 0.0));
  }

  // Sets the order without clearing: for scratch matrices, whose storage is kept when the
  // order shrinks and grows again, so that reuse allocates nothing. The elements' values
  // are unspecified afterwards.
  void set_order(int n) {
    n_ = n > 0 ? n : 0;
    a_.resize(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_));
  }

  int order() const { return n_; }
  std::size_t size() const { return a_.size(); }
  cplx* data() { return a_.data(); }
  const cplx* data() const { return a_.data(); }

  cplx& operator()(int i, int j) { return a_[static_cast<std::size_t>(j) * n_ + i]; }
  const cplx& operator()(int i, int j) const { return a_[static_cast<std::size_t>(j) * n_ + i]; }
  // Start of column j.
  cplx* col(int j) { return a_.data() + static_cast<std::size_t>(j) * n_; }
  const cplx* col(int j) const { return a_.data() + static_cast<std::size_t>(j) * n_; }

  void fill(cplx v) { a_.assign(a_.size(), v); }
  void set_identity() {
    fill(cplx(0.0, 0.0));
    for (int i = 0; i < n_; ++i) (*this)(i, i) = cplx(1.0, 0.0);
  }

 private:
  int n_ = 0;
  std::vector<cplx> a_;
};

}  // namespace numerics
