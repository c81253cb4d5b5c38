"""ressoquarian.analyze of one 65536-sample channel against the stand-in peer (bench/python/
peer.py) computing EDT, T20, T30, C50, C80 and D50 broadband and per octave band, in one
process. Prints the median of each over the repetitions and the ratio.

    PYTHONPATH=build-bench/python /usr/bin/python3 bench/python/analyze_bench.py [--repeat N]

The module is timed with its kernels on every hardware thread (its default) and on one
(``set_kernel_threads(1)``), and once with every option the peer lacks left at its default
(the record holds far more: third octaves or octaves, L, Ts, ST, the speech indices, the
validity of every value); ``bands="octave"`` matches the peer's bands.
"""

from __future__ import annotations

import argparse
import os
import statistics
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer  # noqa: E402

import ressoquarian as rq  # noqa: E402


def response(fs: int = 48000, n: int = 65536, t60: float = 0.8, seed: int = 1) -> np.ndarray:
    """A measured-looking room response: 5 ms of silence, then decaying noise over a floor."""
    rng = np.random.default_rng(seed)
    t = np.arange(n) / fs
    x = rng.standard_normal(n) * 10 ** (-3 * (t - 0.005) / t60)
    x[t < 0.005] = 0.0
    x += 1e-4 * rng.standard_normal(n)
    return x / np.abs(x).max()


def median_seconds(fn, repeat: int) -> float:
    fn()  # warm: plans, filter designs, imports
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=30)
    args = parser.parse_args()
    fs = 48000
    x = response(fs)

    rows = []
    peer_s = median_seconds(lambda: peer.room_parameters(x, fs), args.repeat)
    rows.append(("peer (numpy/scipy), octaves", peer_s))
    for threads, label in ((0, "every thread"), (1, "one thread")):
        rq.set_kernel_threads(threads)
        rows.append((f"ressoquarian.analyze, octaves, {label}",
                     median_seconds(lambda: rq.analyze(x, fs=fs, bands="octave"), args.repeat)))
        rows.append((f"ressoquarian.analyze, third octaves, {label}",
                     median_seconds(lambda: rq.analyze(x, fs=fs), args.repeat)))
    rq.set_kernel_threads(0)

    # The numbers agree in kind (not a test: the peer is no reference).
    ours = rq.analyze(x, fs=fs, bands="octave")["channels"][0]["room"]["broadband"]
    theirs = peer.room_parameters(x, fs)["broadband"]
    print(f"{len(x)} samples at {fs} Hz, medians of {args.repeat}")
    print(f"broadband T30: ressoquarian {ours['T30_s']:.4f} s, peer {theirs['T30']:.4f} s; "
          f"C80: {ours['C80_dB']:.3f} dB, {theirs['C80']:.3f} dB")
    for label, seconds in rows:
        print(f"{label:48s} {1000 * seconds:8.2f} ms   peer / this {peer_s / seconds:6.2f}x")


if __name__ == "__main__":
    main()
