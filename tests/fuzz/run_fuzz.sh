#!/usr/bin/env bash
# Runs the ODT reader's fuzz target for a bounded time. The build makes the
# target and its seeds (tests/fuzz/CMakeLists.txt); what the fuzzer finds
# grows the corpus in the work folder, where failing inputs are left too.
# Usage: run_fuzz.sh FUZZER SEEDS_DIR WORK_DIR [SECONDS]
set -euo pipefail
fuzzer=$1
seeds=$2
work=$3
seconds=${4:-40}
if [ ! -x "$fuzzer" ] || [ ! -d "$seeds" ]; then
  echo "$fuzzer or $seeds not built: run the build first" >&2
  exit 1
fi
mkdir -p "$work/corpus"
# rss_limit keeps a memory blow-up a failure. An input that inflates to
# megabytes of XML takes seconds under the sanitizers and longer on a busy
# machine: a unit is a hang only after a minute.
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60 \
  -artifact_prefix="$work/" "$work/corpus" "$seeds"
