#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
set -euo pipefail
paquets=(cmake g++ make pkg-config zlib1g-dev libsdl2-dev libpng-dev libgif-dev
         libgtest-dev libgmock-dev vgabios console-data
         netpbm xvfb xauth xdotool x11-utils imagemagick clang libclang-rt-14-dev libfreeimage-dev)
manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
[ ${#manquants[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${manquants[@]}"
