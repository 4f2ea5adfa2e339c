#!/usr/bin/env bash
# Checks the include layering of the sources: nothing in lib/common includes a header of
# lib/core or lib/jni; lib/core reaches jni.h (directly or through a Java bridge header) only
# in the unit that wraps geometries for Java; a stand-in under lib/outside includes only its
# own files, public headers of ours and other stand-ins' public headers. Prints every
# violation and exits 1 if there is one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The one unit of lib/core that may see jni.h.
core_jni_unit=qnjgeom

# "file:name" for every quoted or angled include of the C and C++ files under the folders.
includes() {
  { find "$@" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) 2>/dev/null || true; } | sort |
    while read -r f; do
      sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^">]*\)[">].*/\1/p' "$f" |
        while read -r inc; do echo "$f:$inc"; done
    done
}
# Base names of the headers under the folders.
headers() { { find "$@" -type f -name '*.h' -printf '%f\n' 2>/dev/null || true; } | sort -u; }
has() { grep -qxF "$2" <<<"$1"; }

fail=0
report() { echo "layering: $*"; fail=1; }

core_jni_headers=$(headers lib/core lib/jni)
common_headers=$(headers lib/common)
while IFS=: read -r f inc; do
  [[ -n "$f" ]] || continue
  name=${inc##*/}
  if [[ "$inc" == *core/* || "$inc" == *jni/* ]] || { has "$core_jni_headers" "$name" && ! has "$common_headers" "$name"; }; then
    report "$f includes $inc, a header of lib/core or lib/jni"
  fi
done < <(includes lib/common)

# The headers of lib/common/include that reach jni.h, directly or through one another.
bridge=$'jni.h'
while :; do
  grown=$bridge
  while IFS=: read -r f inc; do
    [[ -n "$f" ]] || continue
    if has "$bridge" "${inc##*/}"; then grown+=$'\n'"${f##*/}"; fi
  done < <(includes lib/common/include)
  grown=$(sort -u <<<"$grown")
  [[ "$grown" == "$bridge" ]] && break
  bridge=$grown
done
while IFS=: read -r f inc; do
  [[ -n "$f" ]] || continue
  base=${f##*/}
  if has "$bridge" "${inc##*/}" && [[ "${base%.*}" != "$core_jni_unit" ]]; then
    report "$f includes $inc, which reaches jni.h (only $core_jni_unit may in lib/core)"
  fi
done < <(includes lib/core)

# Private headers: those of lib/common/util, lib/core outside lib/core/include, lib/jni, and
# the stand-ins outside their include folders.
public=$(headers lib/common/include lib/core/include lib/common/drawedit lib/outside/*/include)
private=$( {
  headers lib/common/util lib/jni
  find lib/core -path lib/core/include -prune -o -type f -name '*.h' -printf '%f\n' 2>/dev/null || true
  find lib/outside -path 'lib/outside/*/include' -prune -o -type f -name '*.h' -printf '%f\n'
} | sort -u)
for dir in lib/outside/*/; do
  own=$(headers "$dir")
  while IFS=: read -r f inc; do
    [[ -n "$f" ]] || continue
    name=${inc##*/}
    if has "$own" "$name" || has "$public" "$name"; then continue; fi
    if has "$private" "$name"; then
      report "$f includes $inc, a private header of another library"
    fi
  done < <(includes "$dir")
done

if [[ $fail -eq 0 ]]; then echo "layering: ok"; fi
exit $fail
