#!/usr/bin/env bash
# Renders every window of the program to PNG files (headless) so that they can be
# looked at: runs the Render tests of the English build with PELKANO_RENDER_DIR set.
# Usage: tools/render-windows.sh [output folder]   (default: build/renders)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/renders}")
make build >/dev/null
mkdir -p "$out"
cd build/en
PELKANO_RENDER_DIR="$out" QT_QPA_PLATFORM=offscreen ctest -R Render --output-on-failure
echo "Renders in $out"
