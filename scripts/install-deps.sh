#!/usr/bin/env bash
# Installs, as Debian packages, whatever the build and the tests need and the machine lacks.
set -euo pipefail

packages=(
  g++ clang cmake ninja-build ccache pkg-config
  libboost-dev libtbb-dev libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
  libclang-rt-14-dev
  openjdk-17-jdk-headless junit5
  libgraphicsmagick-q16-3 libgraphicsmagick1-dev
  libexpat1-dev libpugixml-dev libxml2-utils
  python3 python3-numpy python3-scipy liblapack-dev libblas-dev libeigen3-dev
  libcgal-dev libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-visualization-dev libnanoflann-dev
  libc6-i386 locales-all
  graphicsmagick python3-pil gifsicle libvpx-dev libwebm-dev vpx-tools ffmpeg
  libabsl-dev
  openmpi-bin libopenmpi-dev libmuparser-dev
  libxlsxwriter-dev liborcus-dev python3-openpyxl
  libxxhash-dev
  openscad openscad-testing-data libgmsh-dev
  assimp-testmodels admesh gmsh libcoin-dev inventor-clients view3dscene python3-stl libassimp-dev libadmesh-dev python3-meshio
)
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
  echo "install-deps: everything is installed already"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done"
