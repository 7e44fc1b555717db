#!/usr/bin/env bash
# How long a host's interface thread waits in the plug-in while other threads open and close instances: two editors
# stay open, idled every 16 ms on the interface thread while an audio thread plays their instances, and one thread,
# then eight at once, open, switch on, render, switch off and close instances of their own, round after round
# (`corvala-host instances --editors 2`). Each run prints the longest effEditIdle and the longest wait of a call-back
# handed to the interface thread; the script runs each layout several times and prints every run and the median.
# The shipped piano models are used, in a scratch home of the script's own. It needs a display (an X server).
#
# usage: bench/interface_waits.sh [BUILD_FOLDER]     (default: build)
#        INTERFACE_RUNS=N sets the runs of each layout (5 by default, at least 1).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
host=$build/corvala-host
plugin=$(ls "$build"/Corvala_artefacts/*/VST/Corvala.so 2>/dev/null | head -n 1)
archive=$build/data/CorvalaData.zip
runs=${INTERFACE_RUNS:-5}
[ -x "$host" ] && [ -f "$plugin" ] && [ -f "$archive" ] || { echo "build first: $host, the plug-in and $archive are needed" >&2; exit 1; }
[ "$runs" -ge 1 ] || { echo "INTERFACE_RUNS must be at least 1" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/Orvanta/Corvala"
"$root/tools/install_by_rename.sh" unzip "$archive" "$home/.config/Orvanta/Corvala" > /dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
for layout in "1 12" "8 3"; do
    set -- $layout
    threads=$1 rounds=$2
    idles=() waits=()
    for run in $(seq 1 "$runs"); do
        line=$(HOME="$home" CORVALA_SERVER_URL= "$host" instances "$plugin" --editors 2 --threads "$threads" --rounds "$rounds" \
                   --interface-answers | grep '^interface:')
        idle=$(sed -E 's/.*longest idle ([0-9]+) ms.*/\1/' <<< "$line")
        wait=$(sed -E 's/.*longest wait ([0-9]+) ms.*/\1/' <<< "$line")
        idles+=("$idle") waits+=("$wait")
        printf '%d thread(s), run %d: longest idle %4d ms, longest call-back wait %4d ms\n' "$threads" "$run" "$idle" "$wait"
    done
    printf '%d thread(s), median of %d runs: longest idle %s ms, longest call-back wait %s ms\n' "$threads" "$runs" \
        "$(printf '%s\n' "${idles[@]}" | median)" "$(printf '%s\n' "${waits[@]}" | median)"
done
