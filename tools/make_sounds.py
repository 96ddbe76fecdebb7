#!/usr/bin/env python3
"""Writes the game's placeholder sounds to content/sounds: short synthesised tones, one per clip.

Run from the repository root: python3 tools/make_sounds.py
"""
import math
import struct
import wave
from pathlib import Path

RATE = 11025

# file name: (seconds, start Hz, end Hz, shape)
CLIPS = {
    "main_menu_music": (4.0, 262, 392, "melody"),
    "level_selection_music": (4.0, 294, 440, "melody"),
    "gameplay_music": (4.0, 330, 494, "melody"),
    "play_button": (0.25, 660, 990, "sweep"),
    "close_button": (0.15, 880, 660, "sweep"),
    "generic_button": (0.12, 740, 740, "sweep"),
    "level_failed": (1.2, 440, 220, "sweep"),
    "level_success": (1.2, 523, 1046, "sweep"),
    "skin_burning": (0.8, 200, 120, "noise"),
    "die": (0.9, 330, 110, "sweep"),
    "bats": (0.6, 1200, 1500, "noise"),
    "eat": (0.3, 300, 500, "sweep"),
    "break_plank": (0.4, 180, 90, "noise"),
    "box_open": (0.4, 400, 600, "sweep"),
    "door_open": (0.6, 150, 250, "sweep"),
    "chase": (1.0, 500, 700, "melody"),
    "msg": (0.3, 900, 1100, "sweep"),
    "open_panel": (0.3, 500, 800, "sweep"),
    "angry": (0.5, 140, 100, "noise"),
    "final_death": (1.5, 392, 98, "sweep"),
    "typewriter": (0.08, 2000, 2000, "noise"),
    "spin": (0.5, 300, 900, "sweep"),
    "coin": (0.2, 988, 1319, "sweep"),
    "box_break": (0.35, 220, 110, "noise"),
    "slider": (0.08, 1200, 1200, "sweep"),
    "reward": (0.8, 523, 784, "melody"),
    "reward_collected": (0.6, 659, 1319, "sweep"),
    "ui_transition": (0.35, 300, 600, "sweep"),
    "error": (0.3, 200, 150, "sweep"),
}


def samples(seconds, f0, f1, shape):
    n = int(seconds * RATE)
    phase = 0.0
    seed = 12345
    for i in range(n):
        t = i / n
        if shape == "melody":
            steps = [1, 1.25, 1.5, 1.25]
            f = f0 * steps[int(t * 8) % 4]
        else:
            f = f0 + (f1 - f0) * t
        phase += 2 * math.pi * f / RATE
        envelope = min(1.0, i / 200) * min(1.0, (n - i) / 400)
        if shape == "noise":
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            value = (seed / 0x7FFFFFFF * 2 - 1) * 0.5 + 0.5 * math.sin(phase)
        else:
            value = math.sin(phase)
        yield int(value * envelope * 0.4 * 32767)


def main():
    out = Path("content/sounds")
    out.mkdir(parents=True, exist_ok=True)
    for name, (seconds, f0, f1, shape) in CLIPS.items():
        with wave.open(str(out / f"{name}.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", s) for s in samples(seconds, f0, f1, shape)))


if __name__ == "__main__":
    main()
