"""A plain numpy/scipy implementation of the room parameters the module's benchmark times
ressoquarian against: EDT, T20, T30, C50, C80 and D50, broadband and per octave band.

No peer acoustics tool is packaged for Debian, so this stands in for one. It follows what the
Python tools of the field do (python-acoustics, pyfar's room module): Butterworth octave
band-passes of order 3 (scipy.signal, second-order sections, filtered forward), the squared
response from the ISO 3382-1 onset (the first sample within 20 dB of the peak), Schroeder's
backward integral in dB, least-squares lines over 0 .. -10 dB (EDT), -5 .. -25 dB (T20) and
-5 .. -35 dB (T30), and the early / late energies at 50 and 80 ms. It is written for speed the
way a careful user of numpy would write it (vectorised, filters designed once per rate), not
as a model of any tool's accuracy.
"""

from __future__ import annotations

import functools

import numpy as np
from scipy import signal

OCTAVES = (125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0)


@functools.lru_cache(maxsize=None)
def _octave_filters(fs: int):
    """Second-order sections of each octave band that fits below fs / 2."""
    bands = []
    for fc in OCTAVES:
        high = fc * np.sqrt(2.0)
        if high >= fs / 2:
            break
        bands.append((fc, signal.butter(3, [fc / np.sqrt(2.0), high], btype="bandpass", fs=fs,
                                        output="sos")))
    return tuple(bands)


def _decay_time(level: np.ndarray, fs: int, top: float, bottom: float) -> float:
    """-60 / slope of the line fitted to the Schroeder level between top and bottom dB."""
    below_top = np.nonzero(level <= top)[0]
    below_bottom = np.nonzero(level <= bottom)[0]
    if below_top.size == 0 or below_bottom.size == 0:
        return float("nan")
    a, b = below_top[0], below_bottom[0]
    if b - a < 2:
        return float("nan")
    t = np.arange(a, b) / fs
    slope = np.polyfit(t, level[a:b], 1)[0]
    return -60.0 / slope if slope < 0 else float("nan")


def _parameters(x: np.ndarray, fs: int) -> dict:
    energy = x * x
    onset = int(np.argmax(energy >= energy.max() * 0.01))
    energy = energy[onset:]
    schroeder = np.cumsum(energy[::-1])[::-1]
    level = 10.0 * np.log10(schroeder / schroeder[0] + 1e-300)
    n50, n80 = int(round(0.05 * fs)), int(round(0.08 * fs))
    total = energy.sum()
    early50, early80 = energy[:n50].sum(), energy[:n80].sum()
    return {
        "EDT": _decay_time(level, fs, 0.0, -10.0),
        "T20": _decay_time(level, fs, -5.0, -25.0),
        "T30": _decay_time(level, fs, -5.0, -35.0),
        "C50": 10.0 * np.log10(early50 / (total - early50)),
        "C80": 10.0 * np.log10(early80 / (total - early80)),
        "D50": early50 / total,
    }


def room_parameters(x: np.ndarray, fs: int) -> dict:
    """{"broadband": {...}, 125.0: {...}, ...}: the six parameters, broadband and per octave."""
    x = np.asarray(x, dtype=np.float64)
    out = {"broadband": _parameters(x, fs)}
    for fc, sos in _octave_filters(fs):
        out[fc] = _parameters(signal.sosfilt(sos, x), fs)
    return out
