#!/usr/bin/env python3
"""Writes the MIDI files the demo and the peer benchmark play.

  make_midi.py demo OUT.mid    a short piece: chords, a melody over them, soft to hard playing, sustain pedal
  make_midi.py bench OUT.mid [TIMES]   a dense passage of pedalled chords: about 64, then 192 voices sounding at
                                       the peaks; played TIMES times in a row (once by default)
  make_midi.py bench-peer OUT.mid [TIMES]   the same passage led by General MIDI program 5, for a General MIDI peer
  make_midi.py bench-first OUT.mid  the passage's first, lighter part alone (to count the voices it reaches)

Deterministic: the same call writes the same bytes.
"""

import struct
import sys

TICKS_PER_BEAT = 480
TEMPO_US_PER_BEAT = 600000  # 100 beats per minute
SUSTAIN = 64


class Track:
    """Events at absolute ticks, written as one standard MIDI file track."""

    def __init__(self):
        self.events = []  # (tick, order, bytes)

    def note(self, beat, beats, key, velocity, channel=0):
        on = round(beat * TICKS_PER_BEAT)
        off = round((beat + beats) * TICKS_PER_BEAT)
        self.events.append((on, 1, bytes([0x90 | channel, key, velocity])))
        self.events.append((off, 0, bytes([0x80 | channel, key, 64])))

    def pedal(self, beat, down, channel=0):
        self.events.append((round(beat * TICKS_PER_BEAT), 2 if down else 0,
                            bytes([0xB0 | channel, SUSTAIN, 127 if down else 0])))

    def program(self, beat, number, channel=0):
        self.events.append((round(beat * TICKS_PER_BEAT), -1, bytes([0xC0 | channel, number])))

    def encode(self):
        out = bytearray()
        out += b"\x00\xff\x51\x03" + TEMPO_US_PER_BEAT.to_bytes(3, "big")
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1], e[2])):
            out += variable_length(tick - last) + data
            last = tick
        out += b"\x00\xff\x2f\x00"
        return bytes(out)


def variable_length(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


def write(path, track):
    body = track.encode()
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT))
        f.write(b"MTrk" + struct.pack(">I", len(body)) + body)


def demo():
    """Eight bars: a pedalled progression with a bass line, an answering melody, a soft start and a loud peak."""
    t = Track()
    bars = [
        # (bass, chord, dynamic)
        (38, [53, 57, 60, 64], 40),   # Dm9
        (43, [53, 57, 59, 64], 52),   # G13
        (36, [52, 55, 59, 62], 64),   # Cmaj9
        (45, [55, 59, 61, 65], 76),   # A7 altered
        (38, [53, 57, 60, 64], 88),   # Dm9
        (43, [53, 57, 59, 64], 100),  # G13
        (40, [55, 59, 62, 67], 112),  # Em7
        (33, [55, 57, 61, 64], 120),  # A13sus to close
    ]
    melody = [
        [(0.5, 0.5, 69), (1.0, 0.5, 72), (1.5, 1.5, 76)],
        [(0.0, 1.0, 74), (1.0, 0.5, 71), (1.5, 0.5, 67), (2.0, 1.5, 69)],
        [(0.5, 0.5, 71), (1.0, 0.5, 74), (1.5, 0.5, 79), (2.0, 1.0, 78)],
        [(0.0, 0.5, 76), (0.5, 0.5, 73), (1.0, 0.5, 70), (1.5, 1.5, 69)],
        [(0.5, 0.25, 81), (0.75, 0.25, 84), (1.0, 1.0, 88), (2.0, 1.0, 86)],
        [(0.0, 0.5, 83), (0.5, 0.5, 79), (1.0, 0.5, 77), (1.5, 1.5, 74)],
        [(0.0, 0.5, 79), (0.5, 0.5, 83), (1.0, 0.5, 86), (1.5, 0.5, 91), (2.0, 1.0, 95)],
        [(0.0, 3.5, 88)],
    ]
    for bar, (bass, chord, dynamic) in enumerate(bars):
        start = bar * 4.0
        t.pedal(start + 0.05, True)
        t.note(start, 3.8, bass, min(127, dynamic + 6))
        for i, key in enumerate(chord):
            t.note(start + 0.02 * i, 1.4, key, max(1, dynamic - 10 + 3 * i))
        for i, key in enumerate(chord):
            t.note(start + 2.5, 0.4, key, max(1, dynamic - 20))  # a short comping stab
        for offset, beats, key in melody[bar]:
            t.note(start + offset, beats, key, min(127, dynamic + 8))
        t.pedal(start + 3.9, False)
    # A soft top-register run and one very soft low note, to hear both ends of the keyboard.
    for i, key in enumerate([96, 100, 103, 105, 108]):
        t.note(32.0 + 0.25 * i, 0.25, key, 30 + 10 * i)
    t.note(33.5, 2.0, 21, 25)
    return t


def bench(peer=False, parts=2, times=1):
    """Pedal down, four-note chords struck in quick succession, a hold, pedal up; twice, the second time denser
    (keys are struck again while their earlier notes still ring). Corvala's file carries no program change
    (Corvala would recall a factory program and its effects); the peer's starts with General MIDI program 5
    (electric piano 1)."""
    t = Track()
    if peer:
        t.program(0.0, 4)
    shapes = [[0, 4, 7, 11], [0, 3, 7, 10], [0, 5, 7, 10], [0, 4, 9, 14]]
    roots = [43, 48, 50, 53, 55, 57, 60, 62, 45, 47, 52, 58, 41, 46, 51, 56]
    beat = 0.5
    # (notes, beats between chords, beats held): each note is a body voice for seconds and a strike voice for
    # a fraction of one, so 56 notes peak at about 64 voices; 240 notes struck faster fill all 192 voices.
    for notes, step, hold in ((56, 0.25, 6.0), (240, 0.125, 6.0))[:parts] * times:
        t.pedal(beat - 0.1, True)
        for chord in range(notes // 4):
            root = roots[chord % len(roots)]
            shape = shapes[chord % len(shapes)]
            for key in shape:
                t.note(beat, 0.12, root + key, 60 + (chord * 7) % 60)
            beat += step
        beat += hold
        t.pedal(beat, False)
        beat += 2.0
    return t


def main():
    makers = {"demo": demo, "bench": bench, "bench-peer": lambda times: bench(peer=True, times=times),
              "bench-first": lambda: bench(parts=1)}
    repeatable = ("bench", "bench-peer")
    times = sys.argv[3] if len(sys.argv) == 4 else "1"
    if not (len(sys.argv) == 3 or (len(sys.argv) == 4 and sys.argv[1] in repeatable)) or sys.argv[1] not in makers \
            or not times.isdigit() or int(times) < 1:
        sys.stderr.write(__doc__)
        return 2
    maker = makers[sys.argv[1]]
    write(sys.argv[2], maker(times=int(times)) if sys.argv[1] in repeatable else maker())
    return 0


if __name__ == "__main__":
    sys.exit(main())
