#!/usr/bin/env python3
"""Synthesises the five amplifier cabinet impulse responses embedded in the plug-in.

Each cabinet is decaying noise shaped like a loudspeaker in a box: a high-pass at the box resonance (with a bump
there), a low-pass where the cone breaks up, a few peaking colours and one reflection from the back wall. The
noise comes from a fixed seed, so running the script again gives the same files byte for byte.

Usage: tools/make_cabinets.py [OUTPUT_FOLDER]   (default: Source/Resources)
"""

import math
import os
import random
import struct
import sys

RATE = 44100

# name, sample format, frames, seed, decay (s), high-pass Hz, low-pass Hz, peaking bands (Hz, dB, Q),
# back-wall reflection (delay s, gain), make-up gain (dB)
#
# The make-up gain brings each cabinet to the loudness of the piano without it: switching the amplifier on at
# drive 0 changes the loudness of a piano passage by well under 1 LU (corvala-loudness prints the change).
CABINETS = [
    ("Suitcase", "int24", 2416, 11, 0.0080, 85.0, 5200.0,
     [(140.0, 3.0, 1.2), (2400.0, 3.5, 1.4), (900.0, -2.0, 1.0)], (0.0011, -0.30), 9.9),
    ("Twin", "float32", 689, 23, 0.0030, 70.0, 6800.0,
     [(3600.0, 4.0, 1.6), (400.0, -1.5, 0.8)], (0.0006, -0.20), 11.0),
    ("Stack", "int16", 2664, 37, 0.0090, 105.0, 3800.0,
     [(115.0, 5.0, 1.8), (750.0, -5.0, 0.9), (2100.0, 3.0, 1.5)], (0.0016, -0.35), 8.9),
    ("Silver", "int24", 2797, 41, 0.0100, 90.0, 7200.0,
     [(1250.0, 3.0, 1.2), (4600.0, 2.5, 2.0), (250.0, 1.5, 1.0)], (0.0013, -0.25), 11.4),
    ("Bass", "float32", 4427, 53, 0.0200, 38.0, 2300.0,
     [(72.0, 6.0, 1.4), (500.0, -2.0, 0.9), (1500.0, 2.0, 1.2)], (0.0024, -0.30), 10.5),
]

PEAK_RESPONSE = 2.0  # gain at the loudest frequency, before the make-up gain and the plug-in's own scaling


def biquad(kind, freq, q=0.7071, gain_db=0.0):
    """Coefficients (b0, b1, b2, a1, a2) of the usual second-order sections."""
    w = 2.0 * math.pi * freq / RATE
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2.0 * q)
    if kind == "lowpass":
        b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    elif kind == "highpass":
        b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    else:  # peaking
        amp = 10.0 ** (gain_db / 40.0)
        b = [1 + alpha * amp, -2 * cw, 1 - alpha * amp]
        a = [1 + alpha / amp, -2 * cw, 1 - alpha / amp]
    return [b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0]]


def run_filter(coeffs, signal):
    b0, b1, b2, a1, a2 = coeffs
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for x in signal:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def magnitude_at(signal, freq):
    w = 2.0 * math.pi * freq / RATE
    re = sum(s * math.cos(w * n) for n, s in enumerate(signal))
    im = sum(s * math.sin(w * n) for n, s in enumerate(signal))
    return math.hypot(re, im)


def synthesise(frames, seed, decay, highpass, lowpass, peaks, reflection, makeup_db):
    rng = random.Random(seed)
    # A strong first arrival, then a diffuse tail that dies away.
    signal = [1.0] + [rng.gauss(0.0, 0.35) * math.exp(-n / (decay * RATE)) for n in range(1, frames)]

    signal = run_filter(biquad("highpass", highpass, q=1.1), signal)
    for freq, gain, q in peaks:
        signal = run_filter(biquad("peaking", freq, q=q, gain_db=gain), signal)
    signal = run_filter(biquad("lowpass", lowpass, q=0.8), signal)
    signal = run_filter(biquad("lowpass", lowpass * 1.3, q=0.6), signal)

    delay, gain = reflection
    offset = int(round(delay * RATE))
    signal = [s + (gain * signal[n - offset] if n >= offset else 0.0) for n, s in enumerate(signal)]

    # Fade the last 5 % so the response ends at silence.
    fade = max(1, frames // 20)
    for i in range(fade):
        signal[frames - 1 - i] *= i / fade

    freqs = [20.0 * (1000.0 ** (k / 79.0)) for k in range(80)]  # 20 Hz .. 20 kHz
    loudest = max(magnitude_at(signal, f) for f in freqs)
    signal = [s * PEAK_RESPONSE / loudest * 10.0 ** (makeup_db / 20.0) for s in signal]

    peak = max(abs(s) for s in signal)
    if peak > 0.98:
        signal = [s * 0.98 / peak for s in signal]
    return signal


def wav_bytes(signal, sample_format):
    if sample_format == "int16":
        data = b"".join(struct.pack("<h", int(round(s * 32767.0))) for s in signal)
        fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
        chunks = [(b"fmt ", fmt), (b"data", data)]
    elif sample_format == "int24":
        data = b"".join(struct.pack("<i", int(round(s * 8388607.0)))[:3] for s in signal)
        fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 3, 3, 24)
        chunks = [(b"fmt ", fmt), (b"data", data)]
    else:
        data = b"".join(struct.pack("<f", s) for s in signal)
        fmt = struct.pack("<HHIIHHH", 3, 1, RATE, RATE * 4, 4, 32, 0)
        chunks = [(b"fmt ", fmt), (b"fact", struct.pack("<I", len(signal))), (b"data", data)]

    body = b"WAVE"
    for name, payload in chunks:
        body += name + struct.pack("<I", len(payload)) + payload
        if len(payload) % 2:
            body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "Source", "Resources")
    os.makedirs(folder, exist_ok=True)
    for name, sample_format, frames, seed, decay, highpass, lowpass, peaks, reflection, makeup_db in CABINETS:
        signal = synthesise(frames, seed, decay, highpass, lowpass, peaks, reflection, makeup_db)
        path = os.path.join(folder, name + ".wav")
        with open(path, "wb") as f:
            f.write(wav_bytes(signal, sample_format))
        print(f"{path}: {sample_format}, {frames} frames")


if __name__ == "__main__":
    main()
