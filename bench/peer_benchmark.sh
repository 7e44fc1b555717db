#!/usr/bin/env bash
# Renders the same dense passage (pedalled chords, about 64 and then 192 voices sounding at the peaks) through Corvala
# with its effects off and on, and through FluidSynth with General MIDI program 5 (reverb and chorus off), and
# prints the CPU seconds of each and their ratios. Corvala's file carries no program change, so its own state and
# the parameters below decide what plays; FluidSynth's file starts with the program change. Start-up (loading the
# plug-in and its data file, or the sound font) is measured apart with a one-note file and taken off, so the
# figures compare rendering. The most Corvala voices sounding at once in each render is printed too.
#
# usage: bench/peer_benchmark.sh [BUILD_FOLDER]     (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
host=$build/corvala-host
# The plug-in of the build folder being measured; an installed copy may come from another tree.
plugin=${CORVALA_PLUGIN:-$(ls "$build"/Corvala_artefacts/*/VST/Corvala.so 2>/dev/null | head -n 1)}
[ -f "$plugin" ] || plugin=$HOME/.vst/Corvala.so
soundfont=${SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
work=$build/bench
mkdir -p "$work"

for tool in "$host" /usr/bin/time fluidsynth python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -f "$soundfont" ] || { echo "missing sound font: $soundfont" >&2; exit 1; }
[ -f "$HOME/.config/Orvanta/Corvala/ZanCorvalaDataFiles2025/ZanCorvala2025_Type1.bin" ] \
    || { echo "the piano models are not installed: run 'make demo' first" >&2; exit 1; }

python3 "$root/tools/midi/make_midi.py" bench "$work/dense.mid"
python3 "$root/tools/midi/make_midi.py" bench-peer "$work/dense-peer.mid"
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

# CPU seconds (user + system) of one command: the least of three runs, so a busy moment does not count.
cpu() {
    local best=""
    for _ in 1 2 3; do
        /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >/dev/null 2>&1
        best=$(awk -v best="$best" '{ t = $1 + $2; if (best == "" || t < best) best = t; printf "%.3f", best }' "$work/time.txt")
    done
    echo "$best"
}

corvala() { cpu "$host" render "$plugin" --midi "$1" --out "$2" --tail 2 --offline "${@:3}"; }
# The most voices sounding at once in one render (a run of its own, not timed).
voices() { "$host" render "$plugin" --midi "$1" --out "$work/voices.wav" --tail 2 --offline --stats "${@:2}" | awk -F': ' '/^peak sounding voices/ { print $2 }'; }
fluid() { cpu fluidsynth -ni -q -F "$2" -r 44100 -R 0 -C 0 -o synth.polyphony=256 "$soundfont" "$1"; }

start_off=$(corvala "$work/one-note.mid" "$work/start.wav" "${effects_off[@]}")
start_on=$(corvala "$work/one-note.mid" "$work/start.wav" "${effects_on[@]}")
start_fluid=$(fluid "$work/one-note.mid" "$work/start-fluid.wav")

total_off=$(corvala "$work/dense.mid" "$work/corvala-dry.wav" "${effects_off[@]}")
total_on=$(corvala "$work/dense.mid" "$work/corvala-fx.wav" "${effects_on[@]}")
total_fluid=$(fluid "$work/dense-peer.mid" "$work/fluidsynth.wav")

voices_first=$(voices "$work/dense-first.mid" "${effects_off[@]}")
voices_all=$(voices "$work/dense.mid" "${effects_off[@]}")

seconds=$(soxi -D "$work/corvala-dry.wav" 2>/dev/null || echo "?")

python3 - "$seconds" "$voices_first" "$voices_all" "$start_off" "$total_off" "$start_on" "$total_on" "$start_fluid" "$total_fluid" <<'EOF'
import sys
seconds, voices_first, voices_all = sys.argv[1:4]
s_off, t_off, s_on, t_on, s_fl, t_fl = map(float, sys.argv[4:])
r_off, r_on, r_fl = max(t_off - s_off, 1e-3), max(t_on - s_on, 1e-3), max(t_fl - s_fl, 1e-3)
print(f"passage: {seconds} s of audio at 44100 Hz")
print(f"Corvala voices sounding at once, at most: {voices_first} in the first part, {voices_all} in the whole passage")
print(f"{'renderer':<28}{'total CPU s':>12}{'start-up s':>12}{'render CPU s':>14}")
for name, total, start, render in (("Corvala, effects off", t_off, s_off, r_off),
                                   ("Corvala, effects on", t_on, s_on, r_on),
                                   ("FluidSynth, GM program 5", t_fl, s_fl, r_fl)):
    print(f"{name:<28}{total:>12.3f}{start:>12.3f}{render:>14.3f}")
print(f"render CPU ratio Corvala effects off / FluidSynth: {r_off / r_fl:.2f}")
print(f"render CPU ratio Corvala effects on  / FluidSynth: {r_on / r_fl:.2f}")
EOF
