#!/usr/bin/env bash
# Builds the system and runs every test: once optimised, once against the reference
# LAPACK and BLAS, once against those that CMake's find_package finds, once with the
# address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
jobs=$(nproc)

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"
(cd build/release && ctest --output-on-failure -j "$jobs")

# The reference libraries, linked by file with their folders as run path, so that the
# binaries run on them whatever the system's alternatives point at.
cmake -S . -B build/reference -DCMAKE_BUILD_TYPE=Release -DRCWA_LINALG=reference \
  -DRCWA_BUILD_BENCH=OFF >/dev/null
cmake --build build/reference -j "$jobs"
(cd build/reference && ctest --output-on-failure -j "$jobs")

# The LAPACK and BLAS that CMake's find_package finds: the route of a system without
# Debian's folders.
cmake -S . -B build/system -DCMAKE_BUILD_TYPE=Release -DRCWA_LINALG=system \
  -DRCWA_BUILD_BENCH=OFF >/dev/null
cmake --build build/system -j "$jobs"
(cd build/system && ctest --output-on-failure -j "$jobs")

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DRCWA_SANITIZE=ON -DRCWA_BUILD_BENCH=OFF >/dev/null
cmake --build build/sanitize -j "$jobs"
# A finding ends a program with a status of its own (86 address, 87 undefined behaviour),
# never with 1, the programs' normal end.
(cd build/sanitize &&
  ASAN_OPTIONS=detect_leaks=1:exitcode=86 \
  UBSAN_OPTIONS=print_stacktrace=1:exitcode=87:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs")
