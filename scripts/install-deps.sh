#!/usr/bin/env bash
# Installs, as Debian packages, whatever one command needs and the machine lacks.
#
#   bash scripts/install-deps.sh build   what building and running the deliverables needs
#                                        (scripts/build.sh)
#   bash scripts/install-deps.sh test    that, and the test, benchmark and fuzz tools, the
#                                        peers and oracles and the sample data
#                                        (scripts/test.sh, .ci/run); the default
set -euo pipefail

mode=${1:-test}
build_packages=(
  g++ cmake ninja-build ccache pkg-config
  libboost-dev libtbb-dev
  openjdk-17-jdk-headless
  libgraphicsmagick-q16-3 libgraphicsmagick1-dev
  liblapack-dev libblas-dev
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-visualization-dev
  libvpx-dev zlib1g-dev
  openmpi-bin libopenmpi-dev
  libxlsxwriter-dev liborcus-dev
)
test_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libicu-dev junit5
  libexpat1-dev libpugixml-dev libxml2-utils
  python3 python3-numpy python3-scipy python3-matplotlib libeigen3-dev
  libcgal-dev libnanoflann-dev
  libc6-i386 locales-all
  graphicsmagick python3-pil gifsicle libwebm-dev vpx-tools ffmpeg
  libabsl-dev
  libmuparser-dev
  python3-openpyxl
  libxxhash-dev
  openscad openscad-testing-data libgmsh-dev
  assimp-testmodels admesh gmsh libcoin-dev inventor-clients view3dscene python3-stl libassimp-dev libadmesh-dev python3-meshio
  python3-ezdxf libdxflib-dev librecad-data
  ncompress
)
case "$mode" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "install-deps: unknown mode '$mode' (build or test)" >&2; exit 2 ;;
esac
# Further packages may be named in the environment, e.g. TV_EXTRA_PACKAGES="foo bar".
if [[ -n "${TV_EXTRA_PACKAGES:-}" ]]; then
  read -r -a extra <<<"$TV_EXTRA_PACKAGES"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps ($mode): everything is installed already"
  exit 0
fi

echo "install-deps ($mode): installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps ($mode): done"
