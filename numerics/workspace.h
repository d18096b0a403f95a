// Scratch storage of the recursion steps, the LU inverse and the eigen solver. A run owns
// one workspace and hands it to every call, so that the scratch is allocated once per run:
// each buffer grows to the largest size asked of it and is reused. A call given no
// workspace uses one of its own for that call.
#pragma once

#include <cstddef>
#include <vector>

#include "numerics/cmatrix.h"

namespace numerics {

struct Workspace {
  CMatrix lu;      // LU factors of a step's matrix
  CMatrix rhs;     // right-hand sides and products of a step
  CMatrix prod;    // a second product of a step
  CMatrix inv;     // the identity that inv_mat solves against
  CVector trans;   // transposed right-hand sides of a solve from the right
  IVector ipiv;    // pivots of an LU factorisation
  CVector eig_work;
  RVector eig_scale, eig_rconde, eig_rcondv, eig_rwork;
};

// Room for count numbers in buf (grown when needed, never shrunk); the contents are
// unspecified.
template <class T>
T* room(std::vector<T>& buf, std::size_t count) {
  if (buf.size() < count) buf.resize(count);
  return buf.data();
}

// M with order n, its storage reused; the elements are unspecified.
inline CMatrix& scratch(CMatrix& M, int n) {
  M.set_order(n);
  return M;
}

// The caller's workspace, or `local` when the caller gave none.
inline Workspace& use(Workspace* ws, Workspace& local) { return ws != nullptr ? *ws : local; }

}  // namespace numerics
