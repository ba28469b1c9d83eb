#!/usr/bin/env bash
# Installs the Debian packages of the groups named (default: programme):
#   programme  building and running vizlot
#   galerie    drawing the first-run gallery (netpbm converts our pictures)
#   tests      the tests, the fuzz run and the Debian package
set -euo pipefail
declare -A groupes=(
  [programme]="cmake g++ make pkg-config zlib1g-dev libsdl2-dev libx11-dev libpng-dev vgabios console-data"
  [galerie]="netpbm"
  [tests]="libgif-dev libgtest-dev libgmock-dev netpbm python3-pil xvfb xauth xdotool x11-utils imagemagick clang libclang-rt-14-dev
           man-db desktop-file-utils dpkg-dev libfreeimage-dev weston libxtst-dev libxdamage-dev clang-format
           lintian appstream feh nsxiv"
)
paquets=()
for groupe in "${@:-programme}"; do
  [ -n "${groupes[$groupe]+x}" ] || { echo "paquets.sh: unknown group $groupe" >&2; exit 2; }
  # shellcheck disable=SC2206
  paquets+=(${groupes[$groupe]})
done
manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
[ ${#manquants[@]} -eq 0 ] && exit 0
echo "Installing the Debian packages: ${manquants[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${manquants[@]}"
