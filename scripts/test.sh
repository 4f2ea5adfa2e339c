#!/usr/bin/env bash
# Installs what is missing, builds every test of one preset (release by default) and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
preset=${1:-release}
shift || true
bash scripts/install-deps.sh test
export CCACHE_BASEDIR="$root"
# The cache outlives the checkout, so a fresh clone compiles only what changed.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/ccache}"
export CCACHE_NOHASHDIR=1
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" ${TV_BUILD_TARGET:+--target "$TV_BUILD_TARGET"}
ctest --preset "$preset" "$@"
