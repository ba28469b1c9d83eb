#!/usr/bin/env bash
# Builds one libFuzzer target per decoder, one for card files, one for
# --keys parsing, one for the DOS names of a directory (fuzz_noms_dos) and
# one for the check of the state a child hands back (fuzz_etat), with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each for a bounded time, starting from the seeds in
# corpus/<target>/. Fails on any crash, leak or timeout.
#
# Usage: tests/fuzz/run.sh [SECONDS per target, default 20] [WORK DIRECTORY]
# The work directory (a new temporary one by default) receives the
# binaries, the inputs found, the logs and any crashing input.
set -euo pipefail

secondes=${1:-20}
ici=$(cd "$(dirname "$0")" && pwd)
racine=$(cd "$ici/../.." && pwd)
travail=${2:-$(mktemp -d -t vizlot-fuzz-XXXXXX)}
mkdir -p "$travail/objets"
cxx=${CXX_FUZZ:-clang++}
# The viewer, the front-ends, the seam and every room of the virtual PC.
entetes=(-I"$racine/viewer" -I"$racine/frontend" -I"$racine/platform/interface")
for piece in "$racine"/platform/pc/*/; do entetes+=(-I"$piece"); done
drapeaux=(-std=c++20 -g -O1 -fno-omit-frame-pointer -Wall -Wextra -Wpedantic -Wshadow -Werror
          -fsanitize=address,undefined -fno-sanitize-recover=all "${entetes[@]}")

echo "fuzzing in $travail, $secondes s per target"
# The decoders and what they share (the viewer's screen units are not
# needed), and the card-file reader.
objets=()
for unite in viewer/{Image,GrandesPages,Lecteur,Bmp,Ico,Png,Gif,Lbm,Pcx,Tga,Raw,Decodeur} fichier_carte profil_carte; do
    [ -e "$racine/$unite.cpp" ] || unite=$(cd "$racine" && find platform -name "$unite.cpp" | sed 's/\.cpp$//')
    objet="$travail/objets/${unite//\//_}.o"
    "$cxx" "${drapeaux[@]}" -fsanitize=fuzzer-no-link -c "$racine/$unite.cpp" -o "$objet"
    objets+=("$objet")
done

# A target with a "// fuzz-units: DIR/UNIT ..." line links those units of the
# program instead of the decoders.
unites_de() {
    local cible=$1 nom=$2 unite objet
    cibles_objets=()
    for unite in $(sed -n 's|^// fuzz-units: ||p' "$cible"); do
        objet="$travail/objets/$nom-$(basename "$unite").o"
        "$cxx" "${drapeaux[@]}" -DVIZLOT_VERSION='"fuzz"' \
            -fsanitize=fuzzer-no-link -c "$racine/$unite.cpp" -o "$objet"
        cibles_objets+=("$objet")
    done
}

echecs=0
reussites=0
for cible in "$ici"/fuzz_*.cpp; do
    nom=$(basename "${cible%.cpp}")
    format=${nom#fuzz_}
    unites_de "$cible" "$nom"
    if [ ${#cibles_objets[@]} -gt 0 ]; then
        "$cxx" "${drapeaux[@]}" -fsanitize=fuzzer "$cible" \
            "${cibles_objets[@]}" -o "$travail/$nom"
    else
        "$cxx" "${drapeaux[@]}" -fsanitize=fuzzer "$cible" "${objets[@]}" -lpng -o "$travail/$nom"
    fi
    mkdir -p "$travail/corpus/$format"
    if "$travail/$nom" -max_total_time="$secondes" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$travail/$nom-" "$travail/corpus/$format" "$ici/corpus/$format" \
        >"$travail/$nom.log" 2>&1; then
        echo "$nom: $(grep -o 'Done [0-9]* runs.*' "$travail/$nom.log" | tail -n 1)"
        reussites=$((reussites + 1))
    else
        echo "$nom: FAILED, log in $travail/$nom.log"
        grep -E 'ERROR|SUMMARY|Test unit written' "$travail/$nom.log" | head -n 20
        echecs=$((echecs + 1))
    fi
done
echo "fuzz: $reussites passed, $echecs failed"
[ "$echecs" -eq 0 ]
