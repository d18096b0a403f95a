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

rm -rf build/example
mkdir -p build/example
cp examples/film/* build/example/
cd build/example
status=0
../release/rcwa1d </dev/null || status=$?
echo
echo "rcwa1d exit status: $status (1 is a normal end)"
echo "result files in build/example:"
for f in film_results.txt energy_error.txt; do
  [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
done
[ "$status" -eq 1 ]

cd ../..
rm -rf build/example_conical
mkdir -p build/example_conical
cp examples/conical/* build/example_conical/
cd build/example_conical
status=0
../release/rcwa1d_conical </dev/null || status=$?
echo
echo "rcwa1d_conical exit status: $status (1 is a normal end)"
echo "result files in build/example_conical:"
for f in lamellar_conical.txt energy_error.txt; do
  [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
done
[ "$status" -eq 1 ]
