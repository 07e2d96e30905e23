#!/usr/bin/env bash
# Sets up, builds and starts the editor, optionally on a document.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
exec "$here/build/inkwren" "$@"
