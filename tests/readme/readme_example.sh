#!/usr/bin/env bash
# Compiles and runs the C++ program of the README's section "Using the libraries from C++",
# with the command lines as they stand there, against an installation of this build tree in a
# fresh folder, on a unit cube; the program must print the counts the README names.
#   readme_example.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section=$(awk '/^## Using the libraries from C\+\+$/ {on=1; next} on && /^## / {exit} on' "$src/README.md")
[[ -n $section ]] || { echo "README: no section 'Using the libraries from C++'" >&2; exit 1; }
block() { awk -v lang="$1" '$0 == "```" lang {on=1; next} on && $0 == "```" {exit} on' <<<"$section"; }
block cpp >"$work/stlcount.cpp"
block sh >"$work/commands.sh"
[[ -s $work/stlcount.cpp && -s $work/commands.sh ]] || { echo "README: the section lacks its cpp or sh block" >&2; exit 1; }
expected=$(tr '\n' ' ' <<<"$section" | sed -n 's/.*a unit cube prints `\([^`]*\)`.*/\1/p')
[[ -n $expected ]] || { echo "README: the section does not say what a unit cube prints" >&2; exit 1; }

cmake --install "$bin" --prefix "$work/dist" >/dev/null
python3 - "$work/cube.stl" <<'PY'
import sys
quads = [((0,0,0),(0,1,0),(1,1,0),(1,0,0)), ((0,0,1),(1,0,1),(1,1,1),(0,1,1)),
         ((0,0,0),(1,0,0),(1,0,1),(0,0,1)), ((0,1,0),(0,1,1),(1,1,1),(1,1,0)),
         ((0,0,0),(0,0,1),(0,1,1),(0,1,0)), ((1,0,0),(1,1,0),(1,1,1),(1,0,1))]
out = ["solid cube"]
for a, b, c, d in quads:
    for tri in ((a, b, c), (a, c, d)):
        out += [" facet normal 0 0 0", "  outer loop"]
        out += ["   vertex %d %d %d" % p for p in tri]
        out += ["  endloop", " endfacet"]
out.append("endsolid cube")
open(sys.argv[1], "w").write("\n".join(out) + "\n")
PY
cd "$work"
output=$(bash -euo pipefail commands.sh)
echo "$output"
if [[ $output != "$expected" ]]; then
  echo "expected: $expected" >&2
  exit 1
fi
