#!/usr/bin/env bash
# The main job: installs what is missing, builds the deliverables (release) and
# installs libraries, headers and tvsetup into dist/ of the checkout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh build
export CCACHE_BASEDIR="$root"
# The cache outlives the checkout, so a fresh clone compiles only what changed.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/ccache}"
cmake --preset release -DTV_BENCH=OFF -DTV_TESTS=OFF >/dev/null
cmake --build --preset release
rm -rf dist
cmake --install build/release --prefix "$root/dist" | sed -n 's/^-- Installing: /installed: /p'
