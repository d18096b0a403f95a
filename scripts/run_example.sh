#!/usr/bin/env bash
# Builds rcwa1d and rcwa1d_conical (Release, build/release), runs rcwa1d on the
# bundled film stack in build/example and rcwa1d_conical on the bundled lamellar
# grating at azimuth 30 degrees in build/example_conical, and lists the result files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs" --target rcwa1d rcwa1d_conical

# run_one PROGRAM EXAMPLE_DIR RUN_DIR RESULT_FILE...: copies the example into the run
# folder, runs the program there and shows its result files; fails unless it exits 1.
run_one() {
  local program=$1 example=$2 rundir=$3
  shift 3
  rm -rf "$rundir"
  mkdir -p "$rundir"
  cp "$example"/* "$rundir"/
  local status=0
  (cd "$rundir" && "$OLDPWD/build/release/$program" </dev/null) || status=$?
  echo
  echo "$program exit status: $status (1 is a normal end)"
  echo "result files in $rundir:"
  for f in "$@"; do
    [ -f "$rundir/$f" ] && { echo "--- $f"; cat "$rundir/$f"; }
  done
  [ "$status" -eq 1 ]
}

run_one rcwa1d examples/film build/example film_results.txt energy_error.txt
run_one rcwa1d_conical examples/conical build/example_conical lamellar_conical.txt \
  energy_error.txt
