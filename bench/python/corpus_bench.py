"""A corpus through ressoquarian.distributed.analyze_files on a LocalCluster against
``ressoquarian-cli batch`` with as many jobs, on the same files.

    PYTHONPATH=build-bench/python /usr/bin/python3 bench/python/corpus_bench.py \\
        --cli build-bench/tools/ressoquarian-cli [--files 2000] [--workers 12] [--rounds 3]

Writes the corpus (16-bit mono wave files, 1 s at 48 kHz, decays of different lengths) into
a temporary folder, then times, alternately, batch (--jobs N, JSON lines into a file) and
analyze_files on a cluster of N single-threaded worker processes started beforehand; the
cluster's start is timed apart. Prints the median of the rounds and the ratio, and checks
that both gave the same records.
"""

from __future__ import annotations

import argparse
import json
import logging
import os
import statistics
import subprocess
import tempfile
import time
import wave

import numpy as np

from dask.distributed import Client, LocalCluster

from ressoquarian.distributed import analyze_files


def write_corpus(folder: str, count: int, fs: int = 48000) -> list[str]:
    rng = np.random.default_rng(7)
    paths = []
    t = np.arange(fs) / fs
    for k in range(count):
        t60 = 0.2 + 1.3 * (k % 97) / 96
        x = rng.standard_normal(fs) * 10 ** (-3 * (t - 0.004) / t60)
        x[t < 0.004] = 0.0
        x += 3e-4 * rng.standard_normal(fs)
        frames = np.round(x / np.abs(x).max() * 30000).astype("<i2")
        path = os.path.join(folder, f"room{k:05d}.wav")
        with wave.open(path, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(fs)
            w.writeframes(frames.tobytes())
        paths.append(path)
    return paths


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--workers", type=int, default=12)
    parser.add_argument("--chunk", type=int, default=16)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        paths = write_corpus(folder, args.files)
        listing = os.path.join(folder, "list.txt")
        with open(listing, "w") as f:
            f.write("\n".join(paths) + "\n")
        output = os.path.join(folder, "batch.jsonl")

        start = time.perf_counter()
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address="127.0.0.1:0",
                               silence_logs=logging.ERROR)
        client = Client(cluster)
        client.wait_for_workers(args.workers)
        started = time.perf_counter() - start

        batch_s, dask_s = [], []
        records = None
        for _ in range(args.rounds):
            start = time.perf_counter()
            with open(output, "w") as out:
                subprocess.run([args.cli, "batch", "--jobs", str(args.workers), "--format",
                                "jsonl", "--list", listing], stdout=out,
                               stderr=subprocess.DEVNULL, check=True)
            batch_s.append(time.perf_counter() - start)
            start = time.perf_counter()
            records = analyze_files(paths, client=client, chunk=args.chunk)
            dask_s.append(time.perf_counter() - start)
        with open(output) as f:
            same = [json.loads(line) for line in f] == records
        client.close()
        cluster.close()

    b, d = statistics.median(batch_s), statistics.median(dask_s)
    print(f"{args.files} files, {args.workers} jobs / workers, chunks of {args.chunk}, "
          f"medians of {args.rounds} rounds (records equal: {same})")
    print(f"batch --jobs {args.workers}:            {b:7.2f} s  ({args.files / b:6.0f} files/s)")
    print(f"analyze_files, {args.workers} workers:     {d:7.2f} s  ({args.files / d:6.0f} files/s)"
          f"   {d / b:.2f}x batch's time")
    print(f"the cluster's start:           {started:7.2f} s  (with it: {(d + started) / b:.2f}x)")


if __name__ == "__main__":
    main()
