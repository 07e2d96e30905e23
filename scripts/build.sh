#!/usr/bin/env bash
# Configures and builds the release build in build/: the given targets (for
# example inkwren, the editor alone), else everything, the tests included.
# The binary is build/inkwren.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j "$jobs" "${targets[@]}"
