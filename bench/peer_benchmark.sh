#!/usr/bin/env bash
# Renders the same dense passage (pedalled chords, about 64 and then 192 voices sounding at the peaks) through Corvala
# with its effects off and on, and through FluidSynth with General MIDI program 5 (reverb and chorus off), and
# prints the CPU seconds each takes to render it and their ratios. Corvala's file carries no program change, so its
# own state and the parameters below decide what plays; FluidSynth's file starts with the program change.
#
# Start-up (loading the plug-in and its data file, or the sound font) is measured apart with a one-note file and
# taken off, so the figures compare rendering. FluidSynth's start-up (reading a 148 MB sound font) costs as much as
# its render of the passage or more, and varies more, so each timed file plays the passage four times in a row: the
# render outweighs the start-up, and the figures are per passage. On a shared machine one run still swings widely,
# so the measurement runs in rounds: each round runs the one-note file and the passage through each renderer in
# turn, the renderers' order turning from round to round, so that every round sees them all under much the same
# load. Each round gives each renderer's render CPU and the ratios between them; the script prints every round and
# the median of each figure over the rounds, with the machine's cores and load. A round whose start-up took as long
# as its timed file (the load swung within the round) measured no render: it is printed as "-" and left out of the
# medians. The most Corvala voices sounding at once in the passage is printed too.
#
# usage: bench/peer_benchmark.sh [BUILD_FOLDER]     (default: build)
#        PEER_ROUNDS=N sets the number of rounds (7 by default, at least 1).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
host=$build/corvala-host
# The plug-in of the build folder being measured; an installed copy may come from another tree.
plugin=${CORVALA_PLUGIN:-$(ls "$build"/Corvala_artefacts/*/VST/Corvala.so 2>/dev/null | head -n 1)}
[ -f "$plugin" ] || plugin=$HOME/.vst/Corvala.so
soundfont=${SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
rounds=${PEER_ROUNDS:-7}
passes=4   # the passage's plays in each timed file
work=$build/bench
mkdir -p "$work"

[[ "$rounds" =~ ^[1-9][0-9]*$ ]] \
    || { echo "PEER_ROUNDS must be a whole number of at least 1, not '$rounds'" >&2; exit 1; }
for tool in "$host" /usr/bin/time fluidsynth python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -f "$soundfont" ] || { echo "missing sound font: $soundfont" >&2; exit 1; }
[ -f "$HOME/.config/Orvanta/Corvala/ZanCorvalaDataFiles2025/ZanCorvala2025_Type1.bin" ] \
    || { echo "the piano models are not installed: run 'make demo' first" >&2; exit 1; }

python3 "$root/tools/midi/make_midi.py" bench "$work/dense.mid"
python3 "$root/tools/midi/make_midi.py" bench "$work/dense-timed.mid" "$passes"
python3 "$root/tools/midi/make_midi.py" bench-peer "$work/dense-peer-timed.mid" "$passes"
python3 "$root/tools/midi/make_midi.py" bench-first "$work/dense-first.mid"
python3 - "$work/one-note.mid" <<'EOF'
import struct, sys
track = b"\x00\x90\x3c\x40\x60\x80\x3c\x40\x00\xff\x2f\x00"
with open(sys.argv[1], "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)
EOF

# Parameter indices: 1 piano type, 15 tremolo, 17 tremolo rate, 19 phaser, 20 phaser type, 23 limiter,
# 24 amplifier type, 25 drive, 26 amplifier chorus, 27 delay level, 31 reverb level.
effects_off=(--param 1=0 --param 15=0 --param 19=0 --param 23=0 --param 24=0 --param 25=0 --param 26=0
             --param 27=0 --param 31=0)
effects_on=(--param 1=0 --param 15=1 --param 17=0.4 --param 19=1 --param 20=0.25 --param 23=0.3 --param 24=0.2
            --param 25=0.3 --param 26=0.4 --param 27=0.3 --param 31=0.4)

# CPU seconds (user + system) of one run of a command, or "failed".
cpu() {
    if /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >/dev/null 2>&1; then
        awk '{ printf "%.3f", $1 + $2 }' "$work/time.txt"
    else
        echo failed
    fi
}

corvala() { cpu "$host" render "$plugin" --midi "$1" --out "$2" --tail 2 --offline "${@:3}"; }
# The most voices sounding at once in one render (a run of its own, not timed).
voices() { "$host" render "$plugin" --midi "$1" --out "$work/voices.wav" --tail 2 --offline --stats "${@:2}" | awk -F': ' '/^peak sounding voices/ { print $2 }'; }
fluid() { cpu fluidsynth -ni -q -F "$2" -r 44100 -R 0 -C 0 -o synth.polyphony=256 "$soundfont" "$1"; }

# One renderer's start-up and passage in one round: "start total".
measure() {
    case $1 in
        off) echo "$(corvala "$work/one-note.mid" "$work/start.wav" "${effects_off[@]}")" \
                  "$(corvala "$work/dense-timed.mid" "$work/corvala-dry.wav" "${effects_off[@]}")" ;;
        on) echo "$(corvala "$work/one-note.mid" "$work/start.wav" "${effects_on[@]}")" \
                 "$(corvala "$work/dense-timed.mid" "$work/corvala-fx.wav" "${effects_on[@]}")" ;;
        fluid) echo "$(fluid "$work/one-note.mid" "$work/start-fluid.wav")" \
                    "$(fluid "$work/dense-peer-timed.mid" "$work/fluidsynth.wav")" ;;
    esac
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
renderers=(off on fluid)
: >"$work/rounds.txt"   # "round renderer start total", one line per measurement
for ((round = 1; round <= rounds; ++round)); do
    for ((i = 0; i < ${#renderers[@]}; ++i)); do
        renderer=${renderers[(i + round - 1) % ${#renderers[@]}]}
        measured=$(measure "$renderer")
        [[ "$measured" != *failed* ]] || { echo "a render failed ($renderer, round $round)" >&2; exit 1; }
        echo "$round $renderer $measured" >>"$work/rounds.txt"
    done
    echo "round $round of $rounds done" >&2
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

voices_first=$(voices "$work/dense-first.mid" "${effects_off[@]}")
voices_all=$(voices "$work/dense.mid" "${effects_off[@]}")
# The passage once, as the voices were counted on it.
seconds=$(soxi -D "$work/voices.wav" 2>/dev/null | awk '{ printf "%.1f", $1 }' || echo "?")
cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)

python3 - "$work/rounds.txt" "$rounds" "$passes" "$seconds" "$voices_first" "$voices_all" "$(nproc)" "$cpu_model" \
    "$load_before" "$load_after" <<'EOF'
import statistics, sys
rounds, passes = int(sys.argv[2]), int(sys.argv[3])
seconds, voices_first, voices_all, cores, model, load_before, load_after = sys.argv[4:11]
# (renderer, round) -> render CPU s of one passage, or None where the round's start-up took as long as its whole
# timed file: the load swung within the round, and the difference measures no render.
render = {}
for line in open(sys.argv[1]):
    round_, renderer, start, total = line.split()
    passage = (float(total) - float(start)) / passes
    render[(renderer, int(round_))] = passage if passage > 0 else None
numbers = range(1, rounds + 1)

def ratio(a, b):
    return None if a is None or b is None else a / b

rows = [("Corvala, effects off", [render[("off", r)] for r in numbers]),
        ("Corvala, effects on", [render[("on", r)] for r in numbers]),
        ("FluidSynth, GM program 5", [render[("fluid", r)] for r in numbers])]
ratios = [("ratio effects off / FluidSynth", [ratio(render[("off", r)], render[("fluid", r)]) for r in numbers]),
          ("ratio effects on / FluidSynth", [ratio(render[("on", r)], render[("fluid", r)]) for r in numbers])]

def cell(value, width):
    return f"{'-':>{width}}" if value is None else f"{value:>{width}.2f}"

def measured(values):
    return [v for v in values if v is not None]

print(f"machine: {cores} cores, {model}; load average {load_before} before, {load_after} after")
print(f"passage: {seconds} s of audio at 44100 Hz, played {passes} times in a row in each timed render")
print(f"Corvala voices sounding at once, at most: {voices_first} in the first part, {voices_all} in the whole passage")
print(f"render CPU s of one passage (user + system, start-up taken off) in {rounds} interleaved rounds, "
      "and their median:")
width = 32
print(f"  {'round':<{width}}" + "".join(f"{r:>6}" for r in numbers) + f"{'median':>8}")
for name, values in rows + ratios:
    kept = measured(values)
    print(f"  {name:<{width}}" + "".join(cell(v, 6) for v in values)
          + cell(statistics.median(kept) if kept else None, 8))
if any(v is None for _, values in rows for v in values):
    print("  -: a round whose start-up took as long as its timed file (the load swung within it); left out")
for label, (_, values) in (("effects off", ratios[0]), ("effects on ", ratios[1])):
    kept = measured(values)
    if kept:
        print(f"render CPU ratio Corvala {label} / FluidSynth: {statistics.median(kept):.2f} "
              f"(median of {len(kept)} rounds, {min(kept):.2f} to {max(kept):.2f})")
    else:
        print(f"render CPU ratio Corvala {label} / FluidSynth: not measured (no round measured a render)")
EOF
