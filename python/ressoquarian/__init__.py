"""Ressoquarian's analysis of impulse responses, from Python.

The functions here are those of ``ressoquarian-cli``, called in-process: a file loads as the
command loads it (the plug-in's rules: arrival, 65536-sample limit, the file's rate), an
array loads as a headerless file of those samples would, and the numbers, null values with
their reasons and messages are the command's own. Keywords are the command's options with
``_`` for ``-`` (``band_delay="compensate"`` is ``--band-delay compensate``; ``True`` gives a
flag, a tuple a comma-separated value); the command's own parser checks them.

    import numpy as np, ressoquarian as rq
    record = rq.analyze(np.load("ir.npy"), fs=48000, bands="octave")
    record["channels"][0]["room"]["broadband"]["T30_s"]

Each call builds a state of its own and releases the GIL while it loads and computes, so
calls on several Python threads run side by side.
"""

from __future__ import annotations

import json as _json
import numbers
import os
from typing import Any, Iterable

import numpy as np

from . import _core
from ._frame import Record, Records, Result, to_frame

__all__ = [
    "Loaded",
    "Record",
    "Records",
    "Result",
    "analyze",
    "curves",
    "kernel_threads",
    "load",
    "set_kernel_threads",
    "table",
    "to_frame",
    "waterfall",
]

_TOOL_PREFIX = "ressoquarian-cli: "
_FLOAT64 = 6  # the file type samples from memory record (a 64-bit float file's)

# Exit statuses of the commands.
_OK, _LOAD, _USAGE, _INCOMPLETE = 0, 1, 2, 3

# Options given once per value (--entry K --entry K2, --unit A --unit B); a sequence for any
# other option is one comma-separated value (--notch 50,10).
_REPEATED = {"entry", "unit"}
# The options that say how a file is read: they have no meaning for arrays.
_FILE_OPTIONS = {"type", "rate", "channels", "any_wave", "entry", "seat", "head"}


class Loaded:
    """A response as ``analyze`` loads it: ``samples`` (float64, one row per channel, in the
    units of the file), ``fs`` (Hz), ``arrival`` (the direct sound's sample, per row), ``name``
    (each row's channel name), ``path``, ``type`` (the file type, 1 .. 8) and ``warnings`` (what
    the load said). Passed to ``analyze`` and the others it loads as the file did."""

    __slots__ = ("samples", "fs", "arrival", "name", "path", "type", "warnings", "_spl")

    def __init__(self, samples, fs, arrival, name, path, type, warnings, spl):
        self.samples = samples
        self.fs = fs
        self.arrival = arrival
        self.name = name
        self.path = path
        self.type = type
        self.warnings = warnings
        self._spl = spl

    def __repr__(self) -> str:
        return (f"Loaded({self.path!r}, {self.samples.shape[0]} x {self.samples.shape[1]} "
                f"samples at {self.fs} Hz, arrival {list(self.arrival)})")


def set_kernel_threads(threads: int) -> None:
    """Caps the threads the kernels of one call spread over, for the whole process (0: every
    hardware thread, the default)."""
    _core.limit_kernel_threads(int(threads))


def kernel_threads() -> int:
    """The threads one call's kernels use now."""
    return _core.kernel_threads()


# ---------------------------------------------------------------- options and inputs

def _text(value: Any) -> str:
    if isinstance(value, bool):
        raise ValueError("a flag takes True or False, not a value")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        return repr(float(value))
    return str(value)


def _option_args(options: dict) -> list[str]:
    """Keywords as the command line spells them."""
    args: list[str] = []
    for key, value in options.items():
        if value is None or value is False:
            continue
        flag = "--" + key.replace("_", "-")
        if value is True:
            args.append(flag)
        elif key in _REPEATED:
            if isinstance(value, dict):
                values = [f"{k}={v}" for k, v in value.items()]
            elif isinstance(value, (list, tuple)):
                values = list(value)
            else:
                values = [value]
            for v in values:
                args += [flag, _text(v)]
        elif isinstance(value, (list, tuple)):
            args += [flag, ",".join(_text(v) for v in value)]
        else:
            args += [flag, _text(value)]
    return args


def _filter_args(filter: dict | None) -> list[str]:
    if filter is None:
        return []
    if not isinstance(filter, dict):
        raise TypeError("filter takes a dict of the filter options, e.g. {'dc_reject': True, "
                        "'lowpass': 8000}")
    return _option_args(filter)


def _analyze_args(bands, decay, onset, band_delay, sti_partial, normalize, filter,
                  options: dict) -> list[str]:
    """The options of ``analyze`` (and of a corpus run) as the command line spells them."""
    args = ["--bands", bands, "--decay", decay, "--onset", onset, "--band-delay", band_delay]
    args += _option_args({"sti_partial": sti_partial, "normalize": normalize, **options})
    return args + _filter_args(filter)


def _is_path(source: Any) -> bool:
    return isinstance(source, (str, os.PathLike))


def _rate(fs: Any) -> int:
    if fs is None:
        raise ValueError("fs (the sample rate in Hz) is needed for arrays")
    if isinstance(fs, bool) or not isinstance(fs, numbers.Real) or float(fs) != int(fs):
        raise ValueError(f"fs must be a whole number of hertz, not {fs!r}")
    return int(fs)


def _block(source: Any, fs: Any, name: str | None) -> dict:
    if isinstance(source, Loaded):
        if fs is not None and fs != source.fs:
            raise ValueError(f"fs={fs!r} differs from the loaded response's {source.fs} Hz")
        offsets, references, available = source._spl
        return {"columns": source.samples, "rate": source.fs, "path": source.path,
                "names": list(source.name), "type": source.type, "spl_offset": offsets,
                "spl_reference": references, "spl_available": available}
    samples = np.asarray(source, dtype=np.float64)
    if samples.ndim == 1:
        samples = samples[np.newaxis, :]
    if samples.ndim != 2 or samples.shape[0] not in (1, 2):
        raise ValueError("an array holds one channel, or one or two rows of channels; got shape "
                         f"{np.shape(source)} (an array of frames x channels, as sound file "
                         "readers give, is passed as its transpose .T)")
    rows = samples.shape[0]
    return {"columns": np.ascontiguousarray(samples), "rate": _rate(fs), "path": "",
            "names": [name or ""] * rows, "type": _FLOAT64, "spl_offset": [0.0] * rows,
            "spl_reference": [1.0] * rows, "spl_available": [1] * rows}


def _inputs(left, right, fs, name, options) -> tuple[list[str], list[dict]]:
    """Files, or blocks of samples (arrays, loaded responses), left then right."""
    sources = [left] if right is None else [left, right]
    if all(_is_path(s) for s in sources):
        if fs is not None:
            raise ValueError("fs is for arrays; a headerless file's rate is rate=")
        return [os.fspath(s) for s in sources], []
    if any(_is_path(s) for s in sources):
        raise TypeError("give files for both channels, or arrays or loaded responses for both")
    given = sorted(k for k in _FILE_OPTIONS if options.get(k) not in (None, False))
    if given:
        raise ValueError(f"{', '.join(given)} say how a file is read; arrays take fs alone")
    return [], [_block(s, fs, name) for s in sources]


# ---------------------------------------------------------------- outcomes

def _lines(messages: str) -> list[str]:
    return [line[len(_TOOL_PREFIX):] if line.startswith(_TOOL_PREFIX) else line
            for line in messages.splitlines() if line]


def _usage(text: str) -> str:
    """A parser's complaint without the command's name and its "Try --help" line."""
    first = text.splitlines()[0] if text else "bad options"
    head, sep, rest = first.partition(": ")
    return rest if sep and head.startswith("ressoquarian-cli") else first


def _raise_for(out: dict, files: list[str]) -> None:
    status = out["status"]
    if status in (_OK, _INCOMPLETE):
        return
    if status == _USAGE and not out["messages"]:
        raise ValueError(_usage(out["reason"]))
    errors = [line.partition("error: ")[2] for line in _lines(out["messages"]) if
              line.startswith("error: ")]
    reason = "; ".join(errors) or out["reason"] or "the input does not load"
    if status == _LOAD and files:
        raise OSError(reason)
    raise ValueError(reason)


# ---------------------------------------------------------------- the functions

def load(path, *, type=None, rate=None, channels=None, any_wave=False, full_length=False,
         entry=None, seat=None, head=None) -> Loaded:
    """Loads a file as ``analyze`` loads it. ``type`` (1 .. 8), ``rate`` and ``channels`` are for
    headerless files, ``entry`` (one, or two for both channels) and ``seat``, ``head`` for
    session and car-ambient files. Raises OSError with the plug-in's message when the file
    does not load."""
    args = _option_args({"type": type, "rate": rate, "channels": channels, "any_wave": any_wave,
                         "full_length": full_length, "entry": entry, "seat": seat,
                         "head": head})
    path = os.fspath(path)
    out = _core.load(path, args)
    _raise_for(out, [path])
    return Loaded(out["samples"], out["fs"], tuple(out["arrival"]), tuple(out["names"]),
                  out["path"], out["type"], _lines(out["messages"]),
                  (out["spl_offset"], out["spl_reference"], out["spl_available"]))


def analyze(left, right=None, *, fs=None, bands="third", decay="plain", onset="plugin",
            band_delay="off", sti_partial=False, filter=None, normalize=False, strict=True,
            name=None, threads=None, **options) -> Record:
    """The record of ``ressoquarian-cli analyze --format json`` for one response or a pair.

    ``left``, ``right``: file paths, arrays (a row per channel; ``fs`` in Hz is then needed) or
    loaded responses. A lone two-channel input fills both channels; in a pair each gives the
    row of its own channel. ``filter`` is a dict of the filter options (``{"dc_reject": True,
    "lowpass": 8000}``); ``options`` takes the file options of ``load`` and any other option
    of the command. ``name`` names array channels; ``threads`` caps the threads of this
    call's kernels (default: the process's, every hardware thread unless
    ``set_kernel_threads`` said otherwise), for callers that run several calls at once.

    The record holds what the JSON document holds: null values are ``None`` with a
    ``<key>_reason`` beside them. Its ``warnings`` are the lines the command writes on its
    error stream. A file that does not load raises OSError, bad values ValueError, and so
    does a channel that carries no signal unless ``strict`` is False (its values are then
    ``None``, as the command prints them)."""
    files, blocks = _inputs(left, right, fs, name, options)
    args = _analyze_args(bands, decay, onset, band_delay, sti_partial, normalize, filter, options)
    out = _core.analyze(args, files, blocks, int(threads or 0))
    _raise_for(out, files)
    warnings = _lines(out["messages"])
    if strict and out["no_signal"]:
        overflow = any("Data Overflow" in w for w in warnings)
        raise ValueError(("Data Overflow: " if overflow else "") + "; ".join(out["no_signal"]))
    return Record(_json.loads(out["json"]), warnings, out["tsv"])


def curves(view, left, right=None, *, fs=None, filter=None, name=None, **options) -> Result:
    """Every curve the plug-in's graph draws for ``view`` (a name of ``ressoquarian-cli curves
    --view``: "spectrum", "clarity", "iacc-time", ... or the view code), in the units asked for
    (``x_unit``, ``y_unit``) or the view's own: ``sets`` (``name``, ``channel``, ``x``, ``y`` as
    arrays), ``title``, ``x_label``, ``x_unit``, ``y_label``, ``y_unit``. Options as for the
    command (``fft``, ``window``, ``smoothing``, ``bands``, ``band``, ``diff``, ``sum``, ...)."""
    files, blocks = _inputs(left, right, fs, name, options)
    args = ["--view", _text(view)] + _option_args(options) + _filter_args(filter)
    out = _core.curves(args, files, blocks)
    _raise_for(out, files)
    keys = ("view", "title", "x_label", "x_unit", "y_label", "y_unit", "sets")
    return Result({k: out[k] for k in keys}, _lines(out["messages"]))


def waterfall(kind, left, right=None, *, fs=None, name=None, **options) -> Result:
    """The 3D window's matrix for ``kind`` ("fft", "fft-spl", "etc", "schroeder", "iacc",
    "itd"): ``values`` (rows x columns; minus infinity where a magnitude is zero), ``rows``,
    ``columns`` (their axis values) and ``units`` (x, y, z). Options as for ``ressoquarian-cli
    waterfall`` (``steps``, ``fft``, ``window``, ``smoothing``, ``lag``, ``channel``)."""
    files, blocks = _inputs(left, right, fs, name, options)
    args = ["--kind", _text(kind)] + _option_args(options)
    out = _core.waterfall(args, files, blocks)
    _raise_for(out, files)
    keys = ("kind", "units", "rows", "columns", "values")
    return Result({k: out[k] for k in keys}, _lines(out["messages"]))


def table(tab, left, right=None, *, fs=None, filter=None, name=None, **options) -> Result:
    """One tab of the table window, whole, as its export writes it ("time", "frequency",
    "phase", "speech", "iso3382", "reverb", "binaural-time", "binaural-freq", "itf", "info"):
    ``columns`` maps each column's header ("Frequency [Hz]", "C50 [dB]") to its values, or, for
    "speech" and "info", ``values`` maps each line's name to its value. Options as for
    ``ressoquarian-cli table`` (``channel``, ``unit={"clarity": "linear"}``, ``fft``, ``lag``,
    ``normalize``, ...)."""
    files, blocks = _inputs(left, right, fs, name, options)
    options.pop("format", None)
    args = ["--tab", _text(tab), "--format", "tsv"] + _option_args(options) + _filter_args(filter)
    out = _core.table(args, files, blocks)
    _raise_for(out, files)
    return Result({"tab": out["tab"], **_parse_export(out["text"])}, _lines(out["messages"]))


def _number(text: str) -> Any:
    try:
        return float(text)
    except ValueError:
        return text


def _parse_export(text: str) -> dict:
    """The text export of a tab: a header and rows of tab-separated cells, or lines of
    "name = value [unit]" (and "File: path")."""
    lines = text.splitlines()
    if lines and "\t" in lines[0]:
        header = lines[0].split("\t")
        cells = [line.split("\t") for line in lines[1:]]
        columns = {}
        for k, head in enumerate(header):
            column = [row[k] if k < len(row) else "" for row in cells]
            try:
                columns[head] = np.array([float(c) for c in column], dtype=np.float64)
            except ValueError:
                columns[head] = np.array(column, dtype=object)
        return {"columns": columns}
    values = {}
    for line in lines:
        if " = " in line:
            key, _, value = line.partition(" = ")
            value, _, unit = value.partition(" [")
            values[f"{key} [{unit}" if unit else key] = _number(value)
        elif ": " in line:
            key, _, value = line.partition(": ")
            values[key] = value
    return {"values": values}


def _files(items: Iterable) -> list[list[str]]:
    """Corpus items as the file lists of their records: a path, or a (left, right) pair."""
    inputs = []
    for item in items:
        if _is_path(item):
            inputs.append([os.fspath(item)])
        else:
            pair = [os.fspath(p) for p in item]
            if len(pair) not in (1, 2):
                raise ValueError(f"an item is a path or a (left, right) pair, not {item!r}")
            inputs.append(pair)
    return inputs
