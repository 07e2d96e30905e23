#!/usr/bin/env bash
# Sets up, builds the editor (not the tests) and starts it, optionally on a document.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" inkwren
exec "$here/build/inkwren" "$@"
