#!/usr/bin/env python3
"""Synthesises the game's sound effects into data/sounds as 16-bit mono WAV files.

Every sound is made here from sine waves, noise and envelopes, so the game ships no
recorded audio. The output is deterministic (seeded noise): running the tool again
rewrites the same bytes. Only the Python standard library is used.

    python3 tools/make_sounds.py [output-folder]     (default: data/sounds)
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 44100


def envelope(t, attack, decay):
    """Fast attack, exponential decay; t in seconds."""
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def tone(duration, freq_from, freq_to, attack=0.005, decay=0.1, shape="sine", volume=0.8):
    out = []
    phase = 0.0
    n = int(duration * RATE)
    for i in range(n):
        t = i / RATE
        f = freq_from + (freq_to - freq_from) * (i / max(1, n - 1))
        phase += 2 * math.pi * f / RATE
        s = math.sin(phase)
        if shape == "square":
            s = 0.6 * (1.0 if s >= 0 else -1.0) + 0.4 * s
        elif shape == "triangle":
            s = 2 / math.pi * math.asin(s)
        out.append(s * envelope(t, attack, decay) * volume)
    return out


def noise(duration, decay, volume, seed, lowpass=0.2):
    rng = random.Random(seed)
    out, y = [], 0.0
    for i in range(int(duration * RATE)):
        y += lowpass * (rng.uniform(-1, 1) - y)
        out.append(y * envelope(i / RATE, 0.002, decay) * volume)
    return out


def mix(*tracks, offsets=None):
    offsets = offsets or [0.0] * len(tracks)
    length = max(int(o * RATE) + len(t) for t, o in zip(tracks, offsets))
    out = [0.0] * length
    for t, o in zip(tracks, offsets):
        start = int(o * RATE)
        for i, s in enumerate(t):
            out[start + i] += s
    return out


def fade_out(samples, seconds=0.01):
    n = min(len(samples), int(seconds * RATE))
    for i in range(n):
        samples[len(samples) - 1 - i] *= i / n
    return samples


def arpeggio(notes, step, decay, shape):
    return mix(*[tone(step * 2.5, f, f, decay=decay, shape=shape, volume=0.45) for f in notes],
               offsets=[i * step for i in range(len(notes))])


SOUNDS = {
    # A soft rising blip and its falling mirror for panels that open and close.
    "panel_show": lambda: tone(0.16, 520, 880, decay=0.06, shape="triangle", volume=0.5),
    "panel_hide": lambda: tone(0.16, 880, 480, decay=0.06, shape="triangle", volume=0.5),
    # A thump with a short burst of noise: the foot meeting the ball.
    "kick": lambda: mix(tone(0.18, 160, 55, attack=0.002, decay=0.05, volume=0.9),
                        noise(0.06, 0.015, 0.5, seed=1)),
    # A duller knock: the ball against a body or a border.
    "hit": lambda: mix(tone(0.14, 220, 90, attack=0.002, decay=0.035, shape="square", volume=0.5),
                       noise(0.1, 0.03, 0.6, seed=2, lowpass=0.35)),
    # A shimmering upward sweep: the ball takes a charge.
    "charge": lambda: mix(tone(0.45, 300, 1200, attack=0.02, decay=0.2, volume=0.45),
                          tone(0.45, 450, 1800, attack=0.02, decay=0.2, shape="triangle", volume=0.25)),
    # A major arpeggio up for a win, a minor one sliding down for a failure.
    "win": lambda: arpeggio([523.25, 659.25, 783.99, 1046.5], 0.11, 0.25, "triangle"),
    "fail": lambda: mix(arpeggio([392.0, 311.13, 261.63], 0.16, 0.3, "square"),
                        tone(0.6, 200, 120, attack=0.05, decay=0.3, volume=0.3), offsets=[0, 0.3]),
    # A tiny click for buttons.
    "button_click": lambda: mix(tone(0.05, 1800, 1400, attack=0.001, decay=0.012, volume=0.6),
                                noise(0.03, 0.006, 0.3, seed=3, lowpass=0.6)),
}


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = min(1.0, 0.95 / peak)
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s * gain)) * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, make in SOUNDS.items():
        path = os.path.join(folder, name + ".wav")
        write_wav(path, fade_out(make()))
        print(path)


if __name__ == "__main__":
    main()
