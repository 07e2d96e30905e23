#!/usr/bin/env bash
# Sets up, builds and runs every test twice: in the release build (build/, which
# also leaves build/inkwren) and in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh "$@"
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/build.sh
if command -v soffice >/dev/null 2>&1; then
  echo "inkwren tests: soffice found, the LibreOffice interoperability tests run"
else
  echo "inkwren tests: soffice not found, the LibreOffice interoperability tests are skipped"
fi
(cd build && ctest --output-on-failure -j "$jobs" --timeout 900)

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DINKWREN_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# LibreOffice and the fuzzer (itself sanitised) run once, in the release build above.
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 900 -LE 'interop|fuzz')
