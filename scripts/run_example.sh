#!/usr/bin/env bash
# Builds rcwa1d (Release, build/release), runs it on the bundled film stack in
# build/example and lists the result files it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs" --target rcwa1d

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
