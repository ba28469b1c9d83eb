#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, starting
# from the seeds in corpus/<target>/. Fails on any crash, leak or timeout.
# The targets are built by CMake:
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
#         -DVIZLOT_FUZZ=ON -DBUILD_TESTING=OFF
#   cmake --build build-fuzz --target vizlot_fuzz
#
# Usage: tests/fuzz/run.sh [SECONDS per target, default 20] [FUZZ BUILD, default build-fuzz]
#                          [WORK DIRECTORY]
# The work directory (a new temporary one by default) receives the inputs
# found, the logs and any crashing input.
set -euo pipefail

secondes=${1:-20}
ici=$(cd "$(dirname "$0")" && pwd)
construction=$(cd "${2:-$ici/../../build-fuzz}" && pwd)
travail=${3:-$(mktemp -d -t vizlot-fuzz-XXXXXX)}
mkdir -p "$travail"

echo "fuzzing the targets of $construction in $travail, $secondes s per target"
echecs=0
reussites=0
for source in "$ici"/fuzz_*.cpp; do
    nom=$(basename "${source%.cpp}")
    format=${nom#fuzz_}
    cible="$construction/$nom"
    if [ ! -x "$cible" ]; then
        echo "$nom: FAILED, not built in $construction"
        echecs=$((echecs + 1))
        continue
    fi
    mkdir -p "$travail/corpus/$format"
    corpus=("$travail/corpus/$format")
    [ -d "$ici/corpus/$format" ] && corpus+=("$ici/corpus/$format")
    if "$cible" -max_total_time="$secondes" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$travail/$nom-" "${corpus[@]}" >"$travail/$nom.log" 2>&1; then
        echo "$nom: $(grep -o 'Done [0-9]* runs.*' "$travail/$nom.log" | tail -n 1)"
        reussites=$((reussites + 1))
    else
        echo "$nom: FAILED, log in $travail/$nom.log"
        { grep -E 'ERROR|SUMMARY|Test unit written' "$travail/$nom.log" || tail -n 5 "$travail/$nom.log"; } | head -n 20
        echecs=$((echecs + 1))
    fi
done
echo "fuzz: $reussites passed, $echecs failed"
[ "$echecs" -eq 0 ]
