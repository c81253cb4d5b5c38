"""The values the functions return, and their table for pandas."""

from __future__ import annotations

import io
from typing import Iterable

from . import _core


class Result(dict):
    """A dict of what a call computed; ``warnings`` holds the lines the command would have
    written on its error stream."""

    def __init__(self, values: dict, warnings: list[str]):
        super().__init__(values)
        self.warnings = warnings


class Record(Result):
    """One analysis: the document of ``analyze --format json`` (for corpus runs, ``batch
    --format jsonl``'s record: "path" and "status" in front, and "reason" when it failed)."""

    def __init__(self, values: dict, warnings: list[str], rows: str):
        super().__init__(values, warnings)
        self._rows = rows  # its rows of the batch table (tab-separated, with line ends)


class Records(list):
    """Records in the order of their inputs."""

    def to_frame(self):
        return to_frame(self)


# Columns that hold text, whatever their cells look like.
_TEXT_COLUMNS = ("path", "status", "reason", "channel", "band", "file", "name", "rating")


def to_frame(records: Iterable[Record]):
    """The records as one pandas DataFrame laid out as ``ressoquarian-cli batch`` writes its
    table: a row per file, channel and band (``band`` "broadband", a band label or ``erbN``;
    ``channel`` "left", "right" or "pair"), the columns of analyze's tables by name."""
    try:
        import pandas
    except ImportError as e:  # pragma: no cover - pandas is optional
        raise ImportError("to_frame needs pandas (Debian: python3-pandas)") from e
    rows = []
    for r in records:
        if not isinstance(r, Record):
            raise TypeError("to_frame takes the records of ressoquarian.analyze or "
                            "ressoquarian.distributed.analyze_files")
        rows.append(r._rows)
    text = _core.batch_header() + "".join(rows)
    # Read as the README reads batch's table.
    return pandas.read_csv(io.StringIO(text), sep="\t", dtype={"band": str})
