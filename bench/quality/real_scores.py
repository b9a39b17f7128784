#!/usr/bin/env python3
"""Writes the MIDI scores that real_material.sh renders with a General MIDI soundfont: solo
instruments and drum kits, each about 16 s, the same bytes on every run (no randomness but a
fixed linear congruential sequence for human-like timing and velocity).

usage: real_scores.py OUTDIR     writes OUTDIR/<name>.mid for every score below
"""
import os
import struct
import sys

TICKS = 480  # per quarter note


class Lcg:
    """Deterministic jitter, the same on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def unit(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2**32

    def spread(self, amount):
        return int(round((self.unit() * 2 - 1) * amount))


class Score:
    def __init__(self, bpm, seed=1):
        self.events = []  # (tick, order, bytes): note-offs (order 0) before note-ons (order 2)
        self.bpm = bpm
        self.jitter = Lcg(seed)

    def beats(self, b):
        return int(round(b * TICKS))

    def program(self, channel, number, tick=0):
        self.events.append((tick, 1, bytes([0xC0 | channel, number])))

    def control(self, channel, number, value, beat):
        self.events.append((self.beats(beat), 1, bytes([0xB0 | channel, number, max(0, min(127, value))])))

    def bend(self, channel, value, beat):  # value -1..1 of the bend range
        v = max(0, min(16383, int(8192 + value * 8191)))
        self.events.append((self.beats(beat), 1, bytes([0xE0 | channel, v & 0x7F, v >> 7])))

    def note(self, channel, pitch, beat, length, velocity, human=True):
        start = self.beats(beat) + (self.jitter.spread(6) if human else 0)
        end = start + max(1, self.beats(length))
        vel = max(1, min(127, velocity + (self.jitter.spread(6) if human else 0)))
        self.events.append((max(0, start), 2, bytes([0x90 | channel, pitch, vel])))
        self.events.append((max(1, end), 0, bytes([0x80 | channel, pitch, 0])))

    def chord(self, channel, pitches, beat, length, velocity):
        for i, p in enumerate(pitches):
            self.note(channel, p, beat + i * 0.01, length, velocity)

    def write(self, path):
        tempo = int(60_000_000 / self.bpm)
        track = bytearray(b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big"))
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            track += vlq(tick - last) + data
            last = tick
        track += vlq(TICKS) + b"\xff\x2f\x00"
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS))
            f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def scale(root, steps, count, start=0):
    """count notes of a scale given by its steps in semitones, from the start-th degree."""
    notes, p = [], root
    degree = 0
    while len(notes) < start + count:
        notes.append(p)
        p += steps[degree % len(steps)]
        degree += 1
    return notes[start:]


MAJOR = [2, 2, 1, 2, 2, 2, 1]
MINOR = [2, 1, 2, 2, 1, 3, 1]  # harmonic


def piano():
    """Sustained chords under the pedal, then fast runs and arpeggios over left-hand chords."""
    s = Score(bpm=96, seed=3)
    s.program(0, 0)
    s.control(0, 91, 40, 0)
    chords = [([36, 48], [64, 67, 72, 76]), ([33, 45], [64, 69, 72, 76]),
              ([29, 41], [65, 69, 72, 77]), ([31, 43], [62, 67, 71, 74, 79])]
    for i, (bass, upper) in enumerate(chords):
        beat = i * 3
        s.control(0, 64, 0, beat)
        s.control(0, 64, 127, beat + 0.05)
        s.chord(0, bass, beat, 2.9, 70)
        s.chord(0, upper, beat + 0.02, 2.8, 58 + 8 * (i % 2))
    s.control(0, 64, 0, 12)
    # Fast runs: sixteenths up and down two octaves, then broken-chord arpeggios.
    beat = 12.0
    run = scale(60, MAJOR, 15)
    for p in run + run[::-1][1:]:
        s.note(0, p, beat, 0.22, 82)
        beat += 0.25
    for root in (48, 45, 41, 43):
        s.chord(0, [root, root + 7], beat, 1.9, 64)
        for k, p in enumerate([root + 24, root + 28, root + 31, root + 36, root + 31, root + 28, root + 24, root + 19]):
            s.note(0, p, beat + k * 0.25, 0.23, 76 + (8 if k % 4 == 0 else 0))
        beat += 2
    s.chord(0, [36, 48, 60, 64, 67, 72], beat, 2.0, 90)
    return s


def harpsichord():
    """Baroque figuration: sixteenths over a walking bass."""
    s = Score(bpm=100, seed=5)
    s.program(0, 6)
    s.program(1, 6)
    bass = [50, 49, 47, 45, 43, 45, 38, 45, 50, 48, 46, 45, 43, 42, 43, 45, 38, 40, 41, 43, 45, 46, 45, 38]
    harmony = [[62, 66, 69], [61, 64, 69], [59, 62, 67], [57, 61, 64]]
    for i, b in enumerate(bass):
        s.note(1, b, i * 1.0, 0.9, 80)
        h = harmony[(i // 2) % len(harmony)]
        figure = [h[0] + 12, h[2], h[1], h[2], h[0] + 12, h[1] + 12, h[2] + 12, h[1] + 12]
        for k in range(4):
            s.note(0, figure[(i % 2) * 4 + k], i * 1.0 + k * 0.25, 0.24, 80)
    s.chord(0, [62, 66, 69, 74], 24, 2.0, 85)
    s.note(1, 38, 24, 2.0, 85)
    return s


def glockenspiel():
    """A glockenspiel melody over celesta arpeggios, high and bright."""
    s = Score(bpm=110, seed=7)
    s.program(0, 9)   # glockenspiel
    s.program(1, 8)   # celesta
    s.control(0, 91, 50, 0)
    melody = [(79, 1), (84, 0.5), (83, 0.5), (81, 1), (79, 1), (76, 1.5), (77, 0.5), (79, 2),
              (81, 1), (84, 1), (88, 1), (86, 0.5), (84, 0.5), (83, 1.5), (81, 0.5), (79, 2),
              (76, 0.5), (77, 0.5), (79, 0.5), (81, 0.5), (83, 0.5), (84, 0.5), (86, 0.5), (88, 0.5), (91, 3)]
    beat = 0.0
    for p, length in melody:
        s.note(0, p, beat, length * 0.9, 96)
        beat += length
    for bar in range(int(beat // 4) + 2):
        root = [72, 69, 65, 67][bar % 4]
        for k, p in enumerate([root, root + 4, root + 7, root + 12, root + 16, root + 12, root + 7, root + 4]):
            s.note(1, p, bar * 4 + k * 0.5, 0.45, 70)
    return s


def violin():
    """A slow legato line with long bowed notes and swells, then détaché eighths and a double stop."""
    s = Score(bpm=72, seed=9)
    s.program(0, 40)
    s.control(0, 91, 45, 0)
    beat = 0.0
    for p, length in [(67, 2), (74, 1), (72, 0.5), (71, 0.5), (69, 2), (71, 1), (72, 1), (74, 3)]:
        s.control(0, 11, 70, beat)
        s.control(0, 11, 110, beat + length * 0.5)
        s.control(0, 11, 85, beat + length * 0.95)
        s.note(0, p, beat, length * 0.98, 88)
        beat += length
    for p in scale(67, MAJOR, 9) + scale(67, MAJOR, 9)[::-1][1:] + [79, 78, 76, 74]:
        s.control(0, 11, 105, beat)
        s.note(0, p, beat, 0.45, 96)
        beat += 0.5
    s.chord(0, [67, 74], beat, 2.5, 100)
    return s


def flute():
    """A breathy melody with a trill and long held notes."""
    s = Score(bpm=84, seed=11)
    s.program(0, 73)
    s.control(0, 91, 40, 0)
    beat = 0.0
    for p, length in [(74, 1.5), (76, 0.5), (78, 1), (81, 1), (79, 2), (78, 0.5), (76, 0.5), (74, 1)]:
        s.note(0, p, beat, length * 0.95, 84)
        beat += length
    for k in range(16):  # a trill
        s.note(0, 81 if k % 2 == 0 else 83, beat + k * 0.125, 0.12, 80)
    beat += 2
    for p, length in [(81, 0.5), (79, 0.5), (78, 0.5), (76, 0.5), (74, 1), (71, 1), (73, 0.5), (74, 0.5), (76, 1), (74, 3)]:
        s.note(0, p, beat, length * 0.95, 84)
        beat += length
    return s


def harmonica():
    """Blues phrases with bends and two- and three-note chords."""
    s = Score(bpm=90, seed=13)
    s.program(0, 22)
    s.control(0, 101, 0, 0)  # pitch-bend range: two semitones
    s.control(0, 100, 0, 0)
    s.control(0, 6, 2, 0)
    beat = 0.0
    phrases = [[(67, 0.5), (70, 0.5), (72, 1)], [(72, 0.5), (70, 0.5), (67, 1.5)],
               [(60, 0.5), (64, 0.5), (67, 0.5), (70, 0.5), (72, 2)]]
    for rep in range(2):
        for phrase in phrases:
            for p, length in phrase:
                s.note(0, p, beat, length * 0.9, 90)
                if length >= 1:  # bend into the long notes
                    s.bend(0, -0.5, beat)
                    s.bend(0, -0.25, beat + 0.1)
                    s.bend(0, 0.0, beat + 0.25)
                beat += length
            s.chord(0, [60, 64, 67] if rep == 0 else [62, 65, 69], beat, 1.0, 80)
            beat += 1.25
    s.chord(0, [60, 64, 67], beat, 2.0, 85)
    return s


def brass():
    """A fanfare: trumpets, horns and trombones, staccato calls and swelling chords."""
    s = Score(bpm=100, seed=15)
    for ch, prog in [(0, 56), (1, 60), (2, 57), (3, 61)]:
        s.program(ch, prog)
        s.control(ch, 91, 35, 0)
    beat = 0.0
    for p, length in [(67, 0.5), (67, 0.25), (67, 0.25), (72, 1), (67, 0.5), (72, 0.5), (76, 2),
                      (74, 0.5), (72, 0.5), (71, 0.5), (72, 0.5), (74, 2)]:
        s.note(0, p, beat, length * 0.8, 100)
        beat += length
    for i, (horn, bone) in enumerate([([64, 67], [48, 55]), ([65, 69], [53, 57]), ([62, 67], [43, 55]),
                                      ([64, 67], [48, 55])]):
        s.control(3, 11, 60, beat)
        s.control(3, 11, 120, beat + 1.5)
        s.chord(1, horn, beat, 1.9, 90)
        s.chord(2, bone, beat, 1.9, 95)
        s.chord(3, horn + [72], beat, 1.9, 85)
        if i % 2:
            for k in range(4):
                s.note(0, 72 + (k % 2) * 7, beat + k * 0.5, 0.3, 105)
        beat += 2
    s.chord(0, [72, 76, 79], beat, 2.5, 110)
    s.chord(2, [36, 48], beat, 2.5, 105)
    return s


# General MIDI percussion keys (channel 10).
KICK, SNARE, RIM, CLOSED_HAT, PEDAL_HAT, OPEN_HAT = 36, 38, 37, 42, 44, 46
CRASH, RIDE, RIDE_BELL, SPLASH, CHINA = 49, 51, 53, 55, 52
TOMS = [50, 48, 47, 45, 43, 41]  # high to low


def drums_rock():
    """Eight bars of a rock beat: eighth hi-hats, backbeat snare, crashes and tom fills."""
    s = Score(bpm=118, seed=17)
    d = 9
    for bar in range(8):
        b = bar * 4.0
        fill = bar in (3, 7)
        if bar in (0, 4):
            s.note(d, CRASH, b, 1.0, 110)
        for k in range(8):
            t = b + k * 0.5
            if fill and k >= 4:
                continue
            if bar >= 4 and not fill:
                s.note(d, RIDE, t, 0.4, 85 + (15 if k % 2 == 0 else 0))
            else:
                s.note(d, OPEN_HAT if (k == 7 and not fill) else CLOSED_HAT, t, 0.4, 70 + (25 if k % 2 == 0 else 0))
        for t, v in [(0, 110), (1.5, 85), (2, 105)]:
            s.note(d, KICK, b + t, 0.4, v)
        s.note(d, SNARE, b + 1, 0.4, 112)
        if not fill:
            s.note(d, SNARE, b + 3, 0.4, 115)
            s.note(d, SNARE, b + 3.75, 0.2, 45)  # a ghost note
        else:
            for k, tom in enumerate([SNARE, SNARE, TOMS[0], TOMS[0], TOMS[2], TOMS[2], TOMS[4], TOMS[5]]):
                s.note(d, tom, b + 2 + k * 0.25, 0.24, 95 + (k % 2) * 10)
    s.note(d, CRASH, 32, 2.0, 120)
    s.note(d, KICK, 32, 0.5, 115)
    return s


def drums_jazz():
    """Swing: the ride's ding-ding-a-ding, hi-hat foot on two and four, snare comping,
    feathered kick, a crash and a tom fill."""
    s = Score(bpm=150, seed=19)
    d = 9
    swing = 2.0 / 3.0
    for bar in range(10):
        b = bar * 4.0
        for beat in range(4):
            s.note(d, RIDE, b + beat, 0.5, 88 if beat % 2 == 0 else 78)
            if beat % 2 == 1:
                s.note(d, RIDE, b + beat + swing, 0.3, 65)
                s.note(d, PEDAL_HAT, b + beat, 0.3, 80)
            s.note(d, KICK, b + beat, 0.3, 40)  # feathered
        comp = [(1 + swing, 60), (3 + swing, 75)] if bar % 2 == 0 else [(2 + swing, 70), (3, 50)]
        for t, v in comp:
            s.note(d, SNARE, b + t, 0.2, v)
        if bar == 4:
            s.note(d, CRASH, b, 1.5, 105)
            s.note(d, KICK, b, 0.3, 100)
        if bar == 9:
            for k, tom in enumerate([SNARE, TOMS[1], TOMS[1], TOMS[3], TOMS[3], TOMS[5]]):
                s.note(d, tom, b + k * swing, 0.3, 90)
    s.note(d, CRASH, 40, 2.0, 110)
    s.note(d, KICK, 40, 0.5, 105)
    return s


SCORES = {"piano": piano, "harpsichord": harpsichord, "glockenspiel": glockenspiel, "violin": violin,
          "flute": flute, "harmonica": harmonica, "brass": brass, "drums-rock": drums_rock,
          "drums-jazz": drums_jazz}

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, make in SCORES.items():
        make().write(os.path.join(sys.argv[1], name + ".mid"))
