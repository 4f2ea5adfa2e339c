#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs each for a fixed number of runs on its seed corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${TV_FUZZ_RUNS:-20000}
export CCACHE_BASEDIR="$root"
# The cache outlives the checkout, so a fresh clone compiles only what changed.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/ccache}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
shopt -s nullglob
targets=(build/fuzz/fuzz/*_fuzz)
if [[ ${#targets[@]} -eq 0 ]]; then echo "fuzz: no targets"; exit 0; fi
failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t" _fuzz)
  corpus="fuzz/corpus/$name"
  work=$(mktemp -d)
  [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
  echo "fuzz: $name ($runs runs)"
  if ! ASAN_OPTIONS=detect_leaks=1 "$t" -runs="$runs" -max_len=65536 -timeout=20 "$work" >"$work.log" 2>&1; then
    tail -40 "$work.log"; failed=1
  fi
  rm -rf "$work" "$work.log"
done
exit $failed
