#!/usr/bin/env bash
# Builds the ODT reader fuzz target with clang (libFuzzer + ASan + UBSan) and
# runs it for a bounded time from the fixture packages. Exit 77: no clang or
# no fuzzer runtime.
# Usage: run_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS]
set -euo pipefail
src=$1
work=$2
seconds=${3:-40}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: fuzzing skipped"
  exit 77
fi
# libFuzzer's runtime comes in a package of its own.
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer - -o /dev/null >/dev/null 2>&1; then
  echo "clang's fuzzer runtime not found: fuzzing skipped"
  exit 77
fi
mkdir -p "$work/corpus"
cp "$src"/tests/fixtures/odt/*.odt "$work/corpus/"
# Stored (uncompressed) copies, so that mutations reach the XML as well as the zip layer.
if command -v python3 >/dev/null 2>&1; then
python3 - "$src/tests/fixtures/odt" "$work/corpus" <<'PY'
import sys, zipfile, pathlib
for f in pathlib.Path(sys.argv[1]).glob("*.odt"):
    with zipfile.ZipFile(f) as zin, zipfile.ZipFile(pathlib.Path(sys.argv[2]) / ("stored-" + f.name), "w") as zout:
        for name in ("mimetype", "content.xml", "styles.xml"):
            zout.writestr(name, zin.read(name), compress_type=zipfile.ZIP_STORED)
PY
python3 "$src/tests/fuzz/hostile_seeds.py" "$work/corpus"
fi
sources=("$src"/src/formats/*.cpp "$src/src/platform/utf8.cpp" "$src/src/platform/fs.cpp" "$src/src/platform/sys.cpp")
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src/src" "${sources[@]}" "$src/tests/fuzz/odt_reader_fuzz.cpp" -lz -lexpat -o "$work/odt_reader_fuzz"
# rss_limit keeps a memory blow-up a failure; the corpus grows in the work folder
# only. An input that inflates to megabytes of XML takes seconds under the
# sanitizers and longer on a busy machine: a unit is a hang only after a minute.
"$work/odt_reader_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60 \
  -artifact_prefix="$work/" "$work/corpus"
