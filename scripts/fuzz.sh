#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs them.
#
#   bash scripts/fuzz.sh                       CI: every target for a fixed number of runs with a
#                                              fixed seed of its own on its seed corpus, then every
#                                              regression input once; the same commit gives the
#                                              same verdict on every run.
#   bash scripts/fuzz.sh --long SECONDS [TARGET...]
#                                              every target (or those named) for SECONDS with
#                                              random seeds, several at once; findings and the
#                                              grown corpora go to build/fuzz-findings/TARGET/.
#
# TV_FUZZ_RUNS sets the runs of the CI mode (20000), TV_FUZZ_JOBS the targets run at once in
# --long mode (half the processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export CCACHE_BASEDIR="$root"
# The cache outlives the checkout, so a fresh clone compiles only what changed.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/ccache}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
common=(-max_len=65536 -timeout=20 -rss_limit_mb=4096)
# Further libFuzzer flags of one target, one a line in fuzz/NAME_fuzz.flags.
flags_of() { [[ -f fuzz/$1_fuzz.flags ]] && cat "fuzz/$1_fuzz.flags" || true; }

long=0
seconds=0
if [[ ${1:-} == --long ]]; then
  long=1
  seconds=${2:?"usage: fuzz.sh --long SECONDS [TARGET...]"}
  [[ $seconds =~ ^[0-9]+$ ]] || { echo "fuzz: SECONDS must be a whole number" >&2; exit 2; }
  shift 2
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

shopt -s nullglob
if [[ $long -eq 1 && $# -gt 0 ]]; then
  targets=()
  for name in "$@"; do
    t="build/fuzz/fuzz/${name}_fuzz"
    [[ -x $t ]] || { echo "fuzz: no target $name" >&2; exit 2; }
    targets+=("$t")
  done
else
  targets=(build/fuzz/fuzz/*_fuzz)
fi
if [[ ${#targets[@]} -eq 0 ]]; then echo "fuzz: no targets"; exit 0; fi

# One fixed seed per target, from its name: the CRC that POSIX cksum prints is the same on
# every machine.
seed_of() {
  local crc
  crc=$(printf '%s' "$1" | cksum | cut -d' ' -f1)
  echo $(((crc % 2147483646) + 1))
}

# The number of the last "#N" status line of a libFuzzer log: the inputs run so far.
runs_in() { grep -oE '^#[0-9]+' "$1" | tail -1 | tr -d '#' || true; }
cov_in() { grep -oE 'cov: [0-9]+' "$1" | tail -1 | cut -d' ' -f2 || true; }

if [[ $long -eq 0 ]]; then
  runs=${TV_FUZZ_RUNS:-20000}
  # A seed alone does not fix a run: comparisons of addresses (and of anything else that
  # differs between runs) feed the mutations, and the corpus folder is reread once a second.
  # Without address randomisation and rereading, the same seed on the same corpus runs the
  # same inputs. The file-reading targets use one fixed temporary path each; seeded runs on
  # one machine take turns.
  export TV_FUZZ_FIXED_TEMP=1
  exec 9>"${TMPDIR:-/tmp}/tv-fuzz-seeded.lock"
  flock 9
  # The environment and the paths lie on the stack before the target's first frame, so their
  # sizes move every address: the targets run with a fixed environment in a fixed folder.
  fixed=(env -i PATH=/usr/bin:/bin ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS"
    TV_FUZZ_FIXED_TEMP=1 ${TMPDIR:+TMPDIR="$TMPDIR"})
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed+=(setarch "$(uname -m)" -R)
  else
    echo "fuzz: address randomisation cannot be turned off here; runs may differ"
  fi
  seeded="${TMPDIR:-/tmp}/tv-fuzz-seeded"
  failed=0
  for t in "${targets[@]}"; do
    name=$(basename "$t" _fuzz)
    seed=$(seed_of "$name")
    corpus="fuzz/corpus/$name"
    work="$seeded/$name"
    rm -rf "$work" "$work.log"
    mkdir -p "$work"
    [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
    echo "fuzz: $name ($runs runs, seed $seed)"
    status=0
    mapfile -t extra < <(flags_of "$name")
    "${fixed[@]}" "$t" -seed="$seed" -runs="$runs" -reload=0 "${common[@]}" "${extra[@]}" -artifact_prefix="$work/" \
      "$work" >"$work.log" 2>&1 || status=$?
    grep -E '^#[0-9]+[[:space:]]+DONE' "$work.log" | sed 's/ exec\/s:.*//; s/^/  /' || true
    if [[ $status -ne 0 ]]; then
      tail -40 "$work.log"; failed=1
    fi
    rm -rf "$work" "$work.log"
    inputs=(fuzz/regressions/"$name"/*)
    if [[ ${#inputs[@]} -gt 0 ]]; then
      echo "fuzz: $name (${#inputs[@]} regression inputs)"
      log=$(mktemp)
      if ! "$t" "${common[@]}" "${extra[@]}" "${inputs[@]}" >"$log" 2>&1; then
        tail -40 "$log"; failed=1
      fi
      rm -f "$log"
    fi
  done
  for dir in fuzz/regressions/*/; do
    name=$(basename "$dir")
    [[ -x build/fuzz/fuzz/${name}_fuzz ]] || { echo "fuzz: regression inputs without a target: $dir"; failed=1; }
  done
  exit $failed
fi

# --long: each target in a process of its own, restarted on its grown corpus after a finding
# until its time is up, at most TV_FUZZ_JOBS targets at once.
out="$root/build/fuzz-findings"
mkdir -p "$out"
jobs=${TV_FUZZ_JOBS:-$((($(nproc) + 1) / 2))}

fuzz_long() {
  local t=$1 name dir start end findings before after log runs total=0 cov0="" cov
  name=$(basename "$t" _fuzz)
  dir="$out/$name"
  mkdir -p "$dir/corpus" "$dir/findings" "$dir/logs"
  [[ -d fuzz/corpus/$name ]] && cp -rn fuzz/corpus/"$name"/. "$dir/corpus"/
  before=$(find "$dir/corpus" -type f | wc -l)
  start=$(date +%s)
  end=$((start + seconds))
  local round=0
  while :; do
    local left=$((end - $(date +%s)))
    [[ $left -gt 0 ]] || break
    round=$((round + 1))
    log="$dir/logs/run$round.log"
    mapfile -t extra < <(flags_of "$name")
    "$t" -seed=0 -max_total_time="$left" "${common[@]}" "${extra[@]}" -print_final_stats=1 \
      -artifact_prefix="$dir/findings/" "$dir/corpus" >"$log" 2>&1 || true
    runs=$(runs_in "$log"); total=$((total + ${runs:-0}))
    [[ -n $cov0 ]] || cov0=$(grep -oE 'INITED cov: [0-9]+' "$log" | head -1 | cut -d' ' -f3 || true)
    cov=$(cov_in "$log")
    findings=$(find "$dir/findings" -type f | wc -l)
    [[ $findings -lt 20 ]] || break
  done
  after=$(find "$dir/corpus" -type f | wc -l)
  findings=$(find "$dir/findings" -type f | wc -l)
  printf 'fuzz-long: %-28s runs %10d  cov %s -> %s  new inputs %5d  findings %d\n' \
    "$name" "$total" "${cov0:-?}" "${cov:-?}" $((after - before)) "$findings" >"$dir/summary"
}

for t in "${targets[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do wait -n || true; done
  fuzz_long "$t" &
done
wait
status=0
for t in "${targets[@]}"; do
  name=$(basename "$t" _fuzz)
  cat "$out/$name/summary"
  [[ $(find "$out/$name/findings" -type f | wc -l) -eq 0 ]] || status=1
done
echo "fuzz-long: findings and corpora in $out"
exit $status
