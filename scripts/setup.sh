#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libbullet-dev libenet-dev nlohmann-json3-dev libglm-dev librecast-dev
  libcpp-httplib-dev libboost-dev libsqlite3-dev libcli11-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 libssl-dev libsdl2-dev libsdl2-ttf-dev libepoxy-dev libgl1-mesa-dri xvfb xauth fonts-dejavu-core libstb-dev libimgui-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then cmd=(sudo "${cmd[@]}")
  else
    echo "error: missing packages: ${missing[*]}" >&2
    echo "install them with:  sudo apt-get update && sudo ${cmd[*]}" >&2
    exit 1
  fi
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${cmd[@]}"; then
  update=(apt-get update); [ "${cmd[0]}" = sudo ] && update=(sudo apt-get update)
  "${update[@]}" && "${cmd[@]}" || {
    echo "error: could not install: ${missing[*]}" >&2
    echo "install them with:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  }
fi
