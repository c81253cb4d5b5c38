"""Corpus analysis on Dask: ``analyze_files`` maps files over a ``dask.distributed`` client.

    from ressoquarian.distributed import analyze_files
    records = analyze_files("corpus", bands="octave")
    frame = records.to_frame()

Each record is the one ``ressoquarian-cli batch --format jsonl`` writes for that file (or
left/right pair), in input order; a file that fails is a record with ``"status": "failed"``
and its ``"reason"``, and the run goes on. Without a client a ``LocalCluster`` of one
single-threaded worker process per core runs on this machine and is closed afterwards; with
``client=Client("tcp://scheduler:8786")`` the same call runs on that cluster, whose workers
must have the package and read the paths as given (a shared file system, or paths valid on
every worker).
"""

from __future__ import annotations

import glob
import json
import logging
import os

from . import _analyze_args, _core, _files, _frame, _lines, _usage

__all__ = ["analyze_files"]

# Threads of one task's kernels (the thread budget of dsp/Parallel.h, as batch gives each of
# its jobs a share of the cores). The workers are the parallelism of a corpus run: a task's
# kernels on one thread keep workers x threads within the cores.
KERNEL_THREADS_PER_TASK = 1


def _record(out: dict) -> _frame.Record:
    return _frame.Record(json.loads(out["json"]), _lines(out["messages"]), out["tsv"])


def _analyze_chunk(inputs: list[list[str]], args: list[str]) -> list[_frame.Record]:
    """One task: the records of a chunk of inputs, analysed one after the other."""
    return [_record(_core.batch_record(files, args, KERNEL_THREADS_PER_TASK)) for files in inputs]


def _failed(files: list[str], reason: str) -> _frame.Record:
    return _record(_core.failed_record(files[0], reason))


def _corpus(paths) -> list:
    """A folder: its files of the types the program reads, sorted; a pattern: the sorted
    paths it matches; anything else is the items themselves."""
    if not isinstance(paths, (str, os.PathLike)):
        return list(paths)
    name = os.fspath(paths)
    if os.path.isdir(name):
        found = (os.path.join(name, f) for f in os.listdir(name))
        return sorted(f for f in found if os.path.isfile(f) and _core.type_from_extension(f))
    return sorted(glob.glob(name))


def analyze_files(paths, *, client=None, chunk: int = 16, workers: int | None = None,
                  bands: str = "third", decay: str = "plain", onset: str = "plugin",
                  band_delay: str = "off", sti_partial: bool = False, filter: dict | None = None,
                  normalize: bool = False, **options) -> _frame.Records:
    """Analyses every item of ``paths`` (a path, or a (left, right) pair of paths; or a folder,
    whose files of the types the program reads are taken in name order; or a glob pattern) as
    ``ressoquarian-cli batch`` does, ``chunk`` items a task, and returns the records in input
    order (``.to_frame()`` gives batch's table). The analysis options are ``analyze``'s;
    ``workers`` is the size of the cluster started when no ``client`` is given (default: the
    machine's cores). Bad options raise ValueError before anything runs; a task that fails on
    its worker (the worker died, say) gives failed records for its items."""
    inputs = _files(_corpus(paths))
    args = _analyze_args(bands, decay, onset, band_delay, sti_partial, normalize, filter, options)
    usage = _core.check_analyze_args(args)
    if usage:
        raise ValueError(_usage(usage))
    if chunk < 1:
        raise ValueError("chunk must be at least 1")
    if not inputs:
        return _frame.Records()

    own = None
    if client is None:
        from dask.distributed import Client, LocalCluster

        # On the loopback interface: nothing of this machine's cluster listens elsewhere.
        cluster = LocalCluster(n_workers=workers or os.cpu_count() or 1, threads_per_worker=1,
                               processes=True, host="127.0.0.1",
                               dashboard_address="127.0.0.1:0", silence_logs=logging.ERROR)
        client = own = Client(cluster)
    try:
        chunks = [inputs[i:i + chunk] for i in range(0, len(inputs), chunk)]
        futures = client.map(_analyze_chunk, chunks, [args] * len(chunks), pure=False)
        records = _frame.Records()
        for items, future in zip(chunks, futures):
            try:
                records.extend(future.result())
            except Exception as e:  # the task, not a file, failed: its files still get records
                records.extend(_failed(files, f"the task failed: {e}") for files in items)
        return records
    finally:
        if own is not None:
            cluster = own.cluster
            own.close()
            cluster.close()
