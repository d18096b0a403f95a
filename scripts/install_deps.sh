#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing:
# the single-threaded OpenBLAS for the programs, the reference LAPACK and BLAS for the tests.
set -euo pipefail
pkgs=(cmake g++ make pkg-config liblapack-dev libblas-dev libopenblas-serial-dev libgtest-dev libbenchmark-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}"
fi
