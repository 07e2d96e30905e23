#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# With --interop it also installs LibreOffice for the interoperability tests
# and clang's fuzzer runtime for fuzzing the document reader.
set -euo pipefail
packages=(build-essential cmake pkg-config libncurses-dev zlib1g-dev libexpat1-dev
          nlohmann-json3-dev googletest libgtest-dev libgmock-dev libbenchmark-dev tmux ncurses-bin unzip)
if [ "${1:-}" = "--interop" ]; then
  packages+=(libreoffice-writer-nogui clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "inkwren setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "inkwren setup: run as root to install missing packages" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
