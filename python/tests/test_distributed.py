"""Corpus analysis on a local Dask cluster (worker processes on the loopback interface):
the records of `batch`, in input order, failures among them."""

import io
import json
import logging
import os

import numpy as np
import pytest

import ressoquarian as rq
from conftest import decay, write_wave

distributed = pytest.importorskip("dask.distributed")
from ressoquarian.distributed import analyze_files  # noqa: E402

MALFORMED = {7: b"RIFF\x24\x00\x00\x00WAVEfmt ", 23: b"this is not a wave file\n"}


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    """40 files: 38 decays of different lengths, rates and reverberation times, 2 malformed."""
    folder = tmp_path_factory.mktemp("corpus")
    files = []
    for k in range(40):
        path = folder / f"room{k:02d}.wav"
        if k in MALFORMED:
            path.write_bytes(MALFORMED[k])
        else:
            fs = (16000, 22050, 32000)[k % 3]
            write_wave(path, decay(fs, 0.4 + 0.02 * k, 0.2 + 0.03 * k, seed=k,
                                   channels=1 + (k % 5 == 0)), fs)
        files.append(str(path))
    return files


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address="127.0.0.1:0",
                                  silence_logs=logging.ERROR) as cluster:
        with distributed.Client(cluster) as c:
            yield c


def test_a_local_cluster_gives_batchs_records_in_order(corpus, client, cli):
    status, out, err = cli("batch", "--format", "jsonl", "--bands", "octave", *corpus)
    assert status == 1, err  # some failed, the rest went on
    expected = [json.loads(line) for line in out.splitlines()]
    records = analyze_files(corpus, client=client, chunk=3, bands="octave")
    assert len(records) == 40
    assert records == expected
    assert [r["path"] for r in records] == corpus
    assert [k for k, r in enumerate(records) if r["status"] == "failed"] == sorted(MALFORMED)
    assert records[7]["reason"] == "Error occurred opening file File will not be open"

    status, table, err = cli("batch", "--bands", "octave", *corpus)
    pandas = pytest.importorskip("pandas")
    expected = pandas.read_csv(io.StringIO(table), sep="\t", dtype={"band": str})
    pandas.testing.assert_frame_equal(records.to_frame(), expected)


def test_a_failed_task_gives_its_files_the_records_batch_gives_a_file_that_fails(corpus, cli):
    # The record a task's failure makes for a file, with the reason the load gave, is the one
    # batch writes when that file does not load: its JSON, its row, its error line.
    import ressoquarian.distributed as corpus_run

    bad = corpus[23]
    status, out, err = cli("batch", "--format", "jsonl", bad)
    assert status == 1, err
    expected = json.loads(out)
    record = corpus_run._failed([bad], expected["reason"])
    assert record == expected
    assert record.warnings == [f"error: {bad}: {expected['reason']}"]
    assert f"ressoquarian-cli: {record.warnings[0]}\n" in err
    status, table, err = cli("batch", bad)
    assert status == 1, err
    assert rq._core.batch_header() + record._rows == table


def test_its_own_cluster_folders_pairs_and_bad_options(corpus, client):
    pair = (corpus[0], corpus[1])
    items = [corpus[2], pair, corpus[7]]
    with_client = analyze_files(items, client=client, decay="lundeby")
    assert with_client[1] == {"path": corpus[0], "status": "ok",
                              **rq.analyze(*pair, decay="lundeby")}
    assert analyze_files(items, workers=2, chunk=1, decay="lundeby") == with_client
    folder = os.path.dirname(corpus[0])
    with open(os.path.join(folder, "notes.txt"), "w") as f:  # no type the program reads
        f.write("not a response\n")
    assert analyze_files(folder, client=client, chunk=8) == analyze_files(corpus, client=client)
    assert analyze_files(os.path.join(folder, "room1*.wav"), client=client) == \
        analyze_files(corpus[10:20], client=client)
    for options, words in [({"decay": "guess"}, "invalid value for --decay: 'guess'"),
                           ({"colour": "red"}, "unknown option '--colour'")]:
        with pytest.raises(ValueError, match=words):
            analyze_files(items, client=client, **options)
    assert analyze_files([], client=client) == []
