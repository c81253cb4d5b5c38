"""Fixtures of the module's tests: the command-line tool they are held against, the real
responses beside the project, and small files the tests write."""

import json
import os
import subprocess
import wave

import numpy as np
import pytest


def _cli():
    path = os.environ.get("RQ_CLI")
    if not path or not os.path.exists(path):
        pytest.skip("RQ_CLI names no ressoquarian-cli (ctest sets it)")
    return path


@pytest.fixture(scope="session")
def cli():
    """Runs ressoquarian-cli; returns (exit status, standard output, standard error)."""
    path = _cli()

    def run(*args, stdin=None):
        p = subprocess.run([path, *map(str, args)], capture_output=True, text=True, input=stdin)
        return p.returncode, p.stdout, p.stderr

    return run


@pytest.fixture(scope="session")
def cli_json(cli):
    def run(*args):
        status, out, err = cli("analyze", *args, "--format", "json")
        assert status in (0, 3), err
        return json.loads(out)

    return run


@pytest.fixture(scope="session")
def entry_files(tmp_path_factory):
    """The demo session and car-ambient files (tools/entry-files), by name."""
    tool = os.environ.get("RQ_ENTRY_FILES")
    if not tool or not os.path.exists(tool):
        pytest.skip("RQ_ENTRY_FILES names no make-entry-files (ctest sets it)")
    folder = tmp_path_factory.mktemp("entries")
    subprocess.run([tool, str(folder)], check=True, capture_output=True)
    return {f: str(folder / f) for f in os.listdir(folder)}


@pytest.fixture(scope="session")
def shared_ir():
    """The real measured responses, by name; the tests that need them skip without them."""
    folder = os.environ.get("RQ_SHARED_IR", "")
    names = sorted(f for f in os.listdir(folder) if f.endswith(".wav")) if os.path.isdir(
        folder) else []
    if not names:
        pytest.skip("the real responses beside the project are not there")
    return {n: os.path.join(folder, n) for n in names}


def decay(fs, seconds, t60, seed, onset=0.01, channels=1):
    """Noise decaying by 60 dB in t60 seconds after a short silence, at 16-bit scale."""
    rng = np.random.default_rng(seed)
    n = int(fs * seconds)
    start = int(fs * onset)
    t = np.arange(n - start) / fs
    out = np.zeros((channels, n))
    for c in range(channels):
        out[c, start:] = rng.standard_normal(n - start) * 10 ** (-3 * t / t60)
    out *= 20000 / np.abs(out).max()
    return out


def write_wave(path, samples, fs):
    """A 16-bit PCM wave file of rows of samples (one row per channel)."""
    samples = np.atleast_2d(samples)
    frames = np.clip(np.round(samples.T), -32768, 32767).astype("<i2")
    with wave.open(str(path), "wb") as w:
        w.setnchannels(samples.shape[0])
        w.setsampwidth(2)
        w.setframerate(fs)
        w.writeframes(frames.tobytes())
    return str(path)
