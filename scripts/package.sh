#!/usr/bin/env bash
# Installs what is missing, builds a release and makes the Debian package with CPack. The
# package's path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
rm -rf build/release/package
cpack --config build/release/CPackConfig.cmake -B build/release/package >&2
packages=(build/release/package/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
    echo "Kein Paket entstanden" >&2
    exit 1
fi
realpath "${packages[0]}"
