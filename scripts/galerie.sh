#!/usr/bin/env bash
# Makes the first-run gallery in DIRECTORY: one picture of each type the
# viewer reads, an animated GIF, pictures with transparency (TGA and ICO), a
# picture larger than the screen, a sub-folder, a folder of more than 100
# pictures, a long and an accented name. The pictures are
# drawn by our own tool (data/dessine.cpp); netpbm turns them into the
# formats.
#
# Usage: scripts/galerie.sh DESSINE DIRECTORY
set -euo pipefail
dessine=$1
dossier=$2
travail=$(mktemp -d -t vizlot-galerie-XXXXXX)
trap 'rm -rf "$travail"' EXIT

# image TITLE PATTERN WIDTH HEIGHT: a PPM on standard output.
image() { "$dessine" image "$@"; }

rm -rf "$dossier.neuf"
mkdir -p "$dossier.neuf/Plus d'images"
cd "$dossier.neuf"

image "BMP" 0 320 200 | ppmtobmp >bandes.bmp 2>/dev/null
image "GIF" 2 320 200 | pamtogif >anneaux.gif 2>/dev/null
image "LBM" 1 320 200 | ppmtoilbm >damier.lbm 2>/dev/null
image "PCX" 3 640 480 | ppmtopcx >degrade.pcx 2>/dev/null
image "TGA" 2 800 600 | pamtotga -cmap >grand.tga 2>/dev/null
"$dessine" raw "RAW" 0 ecran.raw
image "ICO" 1 32 32 | pamtowinicon >icone.ico 2>/dev/null
# A cursor is an icon of type 2 (bytes 2-3 of the header).
image "CUR" 0 32 32 | pamtowinicon >"$travail/curseur.ico" 2>/dev/null
{ head -c 2 "$travail/curseur.ico"; printf '\002\000'; tail -c +5 "$travail/curseur.ico"; } >fleche.cur

image "$(printf '\220t\202')" 0 320 200 | ppmtobmp >"été à la plage.bmp" 2>/dev/null
image "A long name" 3 320 200 | pamtogif \
    >"A picture with a rather long file name, to show how the list cuts it.gif" 2>/dev/null
image "Inside" 2 320 200 | ppmtopcx >"Plus d'images/dedans.pcx" 2>/dev/null
image "Wide" 1 1024 256 | ppmtobmp >"Plus d'images/large.bmp" 2>/dev/null

"$dessine" anime "$(printf 'GIF anim\202')" 320 200 anime.gif
"$dessine" alpha "TGA" 320 200 | pamtotga >transparent.tga 2>/dev/null
"$dessine" alpha "ICO" 48 48 | pamtowinicon >transparente.ico 2>/dev/null
image "2400 x 1800" 2 2400 1800 | ppmtobmp >"plus grand que l'écran.bmp" 2>/dev/null
mkdir "Cent vingt images"
for i in $(seq 1 120); do
  image "$i" $((i % 4)) 160 100 | pamtogif >"Cent vingt images/image $i.gif" 2>/dev/null
done

cd ..
rm -rf "$dossier"
mv "$dossier.neuf" "$dossier"
