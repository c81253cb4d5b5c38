"""The module against the command-line tool: the same records, curves, tables and matrices
for files and for arrays, the same messages for bad input, and calls on threads side by side."""

import io
import json
import sys
import threading

import numpy as np
import pytest

import ressoquarian as rq
from conftest import decay, write_wave

# (options of the command line, the same as keywords)
OPTION_SETS = [
    ([], {}),
    (["--bands", "octave", "--decay", "lundeby", "--onset", "iso", "--band-delay", "compensate"],
     {"bands": "octave", "decay": "lundeby", "onset": "iso", "band_delay": "compensate"}),
    (["--decay", "subtract", "--sti-partial", "--dc-reject", "--highpass", "40", "--normalize"],
     {"decay": "subtract", "sti_partial": True, "filter": {"dc_reject": True, "highpass": 40},
      "normalize": True}),
]
PAIR = ("seminar_rir_clap.wav", "openair_living_room_1.wav")


def _inputs(shared_ir):
    return [(n,) for n in shared_ir] + [PAIR]


@pytest.mark.parametrize("args,keywords", OPTION_SETS, ids=["plain", "trust", "filtered"])
def test_analyze_equals_the_command_value_for_value(shared_ir, cli_json, args, keywords):
    for names in _inputs(shared_ir):
        paths = [shared_ir[n] for n in names]
        assert rq.analyze(*paths, **keywords) == cli_json(*paths, *args), names


def _without_file_names(record):
    for channel in record["channels"]:
        channel.pop("file")
        channel.pop("name")
    return record


def test_arrays_loaded_responses_and_files_give_the_same_record(shared_ir, tmp_path):
    for name, path in shared_ir.items():
        from_file = rq.analyze(path, bands="octave")
        loaded = rq.load(path)
        assert rq.analyze(loaded, bands="octave") == from_file, name
        from_array = rq.analyze(loaded.samples, fs=loaded.fs, bands="octave")
        assert _without_file_names(from_array) == _without_file_names(from_file), name
    # A pair of arrays and the same samples in a pair of headerless files.
    left, right = decay(32000, 0.8, 0.5, seed=3), decay(32000, 0.8, 0.7, seed=4) / 30000
    files = []
    for k, samples in enumerate((left, right)):
        files.append(str(tmp_path / f"ear{k}.f64"))
        samples[0].astype("<f8").tofile(files[-1])
    from_files = rq.analyze(*files, rate=32000)
    from_arrays = rq.analyze(left, right, fs=32000)
    assert "binaural" in from_arrays
    assert _without_file_names(from_arrays) == _without_file_names(from_files)


def test_a_lone_two_row_input_fills_both_channels_as_a_two_channel_file(shared_ir):
    path = shared_ir["seminar_brir_clap_kemar.wav"]
    loaded = rq.load(path)
    assert loaded.samples.shape[0] == 2 and loaded.name[1].endswith(" (RIGHT channel)")
    assert rq.analyze(loaded) == rq.analyze(path)
    assert rq.analyze(loaded.samples, fs=loaded.fs)["binaural"] == rq.analyze(path)["binaural"]


@pytest.mark.parametrize("name,args,keywords", [
    ("demo_session.ses", ["--entry", "1", "--entry", "2"], {"entry": (1, 2)}),
    ("demo_session.ses", ["--entry", "3"], {"entry": 3}),
    ("demo_ambient.qsa", ["--entry", "18", "--entry", "19", "--seat", "9"],
     {"entry": [18, 19], "seat": 9}),
])
def test_session_and_ambient_entries_as_the_command_reads_them(entry_files, cli, cli_json, name,
                                                                args, keywords):
    path = entry_files[name]
    record = rq.analyze(path, **keywords)
    assert record == cli_json(path, *args)
    loaded = rq.load(path, **keywords)
    assert rq.analyze(loaded) == record
    # The calibration of a session entry travels with the loaded response.
    status, out, err = cli("curves", "--view", "spectrum", "--y-unit", "dBSPL", *args, path)
    assert status == 0, err
    expected = _cli_curves(out)
    got = rq.curves("spectrum", loaded, y_unit="dBSPL")["sets"]
    assert len(got) == len(expected)
    for s, (_, points) in zip(got, expected):
        np.testing.assert_allclose(s["y"], points[:, 1], rtol=1e-8)


def test_load_follows_the_plugins_rules(tmp_path):
    long = decay(8000, 9.0, 1.0, seed=5)  # 72000 frames: past the 65536 the plug-in keeps
    loaded = rq.load(write_wave(tmp_path / "long.wav", long, 8000))
    assert loaded.samples.shape == (1, 65536) and loaded.samples.dtype == np.float64
    assert loaded.fs == 8000
    np.testing.assert_array_equal(loaded.samples[0], np.round(long[0, :65536]))
    assert loaded.arrival[0] == int(np.argmax(np.abs(loaded.samples[0]) > 0.1 * np.abs(
        loaded.samples[0]).max()))
    assert any("The file exceeds the limit allowed (65536 samples)." in w for w in loaded.warnings)
    assert rq.load(tmp_path / "long.wav", full_length=True).samples.shape == (1, 72000)
    # An array is cut as the file is.
    record = rq.analyze(long[0], fs=8000, bands="octave")
    assert record["channels"][0]["samples"] == 65536
    assert any("The file exceeds the limit allowed (65536 samples)." in w for w in record.warnings)


SILENT = np.zeros(4000)
NAN = decay(16000, 0.5, 0.4, seed=6)[0]
NAN[900] = np.nan

# (call, exception, words of the message)
BAD_INPUTS = [
    (lambda d: rq.analyze(SILENT, fs=16000), ValueError, "left: the channel carries no signal"),
    (lambda d: rq.analyze(NAN, fs=16000), ValueError,
     "Data Overflow: left: the channel carries no signal"),
    (lambda d: rq.analyze(NAN, SILENT, fs=16000), ValueError,
     "left: the channel carries no signal; right: the channel carries no signal"),
    (lambda d: rq.analyze(NAN[:100], fs=2_000_000), ValueError,
     "The sample rate 2000000 Hz is outside 1 to 1000000 Hz. File will not be open"),
    (lambda d: rq.curves("clarity", NAN[:100], fs=0), ValueError,
     "The sample rate 0 Hz is outside 1 to 1000000 Hz. File will not be open"),
    (lambda d: rq.analyze(np.zeros(0), fs=16000), ValueError, "Invalid Data"),
    (lambda d: rq.analyze(np.zeros((3, 10)), fs=16000), ValueError, "one or two rows"),
    (lambda d: rq.analyze(NAN), ValueError, "fs (the sample rate in Hz) is needed"),
    (lambda d: rq.analyze(NAN, fs=16000.5), ValueError, "whole number of hertz"),
    (lambda d: rq.analyze(NAN, fs=16000, rate=8000), ValueError, "rate say how a file is read"),
    (lambda d: rq.analyze(d / "missing.wav"), OSError,
     "missing.wav: Error occurred opening file File will not be open"),
    (lambda d: rq.load(d / "header.wav"), OSError, "Error occurred opening file"),
    (lambda d: rq.analyze(d / "noise.xyz"), OSError, "unknown file type; give --type 1..8"),
    (lambda d: rq.analyze(NAN, fs=16000, bands="fifth"), ValueError,
     "invalid value for --bands: 'fifth'"),
    (lambda d: rq.analyze(NAN, fs=16000, colour="red"), ValueError, "unknown option '--colour'"),
    (lambda d: rq.analyze(NAN, fs=16000, filter={"lowpass": "low"}), ValueError, "--lowpass"),
    (lambda d: rq.curves("iacc-time", NAN, fs=16000), ValueError,
     "This information is not available on a single impulse response."),
    (lambda d: rq.table("itf", NAN, fs=16000), ValueError,
     "This information is not available on a single impulse response."),
    (lambda d: rq.waterfall("itd", NAN, fs=16000), ValueError,
     "This information is not available on a single impulse response."),
    (lambda d: rq.curves("no-such-view", NAN, fs=16000), ValueError,
     "invalid value for --view: 'no-such-view'"),
]


@pytest.mark.parametrize("call,error,words", BAD_INPUTS, ids=[c[2][:40] for c in BAD_INPUTS])
def test_bad_input_raises_with_the_plugins_message(tmp_path, call, error, words):
    (tmp_path / "header.wav").write_bytes(b"RIFF\x24\x00\x00\x00WAVEfmt ")
    (tmp_path / "noise.xyz").write_bytes(b"\x00" * 64)
    with pytest.raises(error) as caught:
        call(tmp_path)
    assert words in str(caught.value)


def test_not_strict_gives_the_commands_nulls(tmp_path, cli_json):
    path = write_wave(tmp_path / "silent.wav", np.zeros((1, 4000)), 16000)
    record = rq.analyze(path, strict=False)
    assert record == cli_json(path)
    speech = record["channels"][0]["speech"]
    assert speech["STI"] is None
    assert speech["STI_reason"] == "the channel carries no signal"
    assert any("the channel carries no signal" in w for w in record.warnings)


def _cli_curves(text):
    lines = text.splitlines()
    header = lines[0].split("\t") if lines[0] else []
    rows = [line.split("\t") for line in lines[1:]]
    sets = []
    for k in range(0, len(header), 2):
        cells = [(r[k], r[k + 1]) for r in rows if r[k] != ""]
        sets.append((header[k][:-2], np.array([[float(x), float(y)] for x, y in cells])))
    return sets


@pytest.mark.parametrize("view,args,keywords", [
    ("clarity", ["--bands", "octave"], {"bands": "octave"}),
    ("spectrum", ["--fft", "8192", "--window", "1", "--smoothing", "3"],
     {"fft": 8192, "window": 1, "smoothing": 3}),
    ("etc", ["--x-unit", "samples"], {"x_unit": "samples"}),
    ("reverb", ["--dc-reject"], {"filter": {"dc_reject": True}}),
    ("iacc-freq", [], {}),
    ("clarity", ["--diff"], {"diff": True}),
])
def test_curves_equal_the_commands(shared_ir, cli, view, args, keywords):
    path = shared_ir["seminar_brir_clap_kemar.wav"]
    status, out, err = cli("curves", "--view", view, *args, path)
    assert status == 0, err
    got = rq.curves(view, path, **keywords)
    expected = _cli_curves(out)
    assert [s["name"] for s in got["sets"]] == [name for name, _ in expected]
    for s, (_, points) in zip(got["sets"], expected):
        # The command prints nine significant digits.
        np.testing.assert_allclose(s["x"], points[:, 0], rtol=1e-8, atol=1e-300)
        np.testing.assert_allclose(s["y"], points[:, 1], rtol=1e-8, atol=1e-300)
    assert got["title"] and got["x_unit"] is not None


@pytest.mark.parametrize("tab,args,keywords", [
    ("iso3382", ["--unit", "clarity=linear"], {"unit": {"clarity": "linear"}}),
    ("reverb", ["--bands", "octave", "--channel", "right"],
     {"bands": "octave", "channel": "right"}),
    ("binaural-time", ["--lag", "0.5"], {"lag": 0.5}),
    ("speech", [], {}),
    ("info", [], {}),
])
def test_tables_equal_the_commands(shared_ir, cli, tab, args, keywords):
    path = shared_ir["seminar_brir_clap_kemar.wav"]
    status, out, err = cli("table", "--tab", tab, *args, path)
    assert status == 0, err
    got = rq.table(tab, path, **keywords)
    lines = out.splitlines()
    if "columns" in got:
        assert list(got["columns"]) == lines[0].split("\t")
        for k, values in enumerate(got["columns"].values()):
            assert [float(line.split("\t")[k]) for line in lines[1:]] == list(values)
    else:
        assert len(got["values"]) == len(lines)
        assert got["values"]["STI" if tab == "speech" else "File"] is not None


def test_waterfall_equals_the_commands(shared_ir, cli):
    path = shared_ir["seminar_brir_clap_kemar.wav"]
    for kind, args, keywords in [("fft", ["--steps", "512"], {"steps": 512}),
                                 ("iacc", ["--lag", "0.5"], {"lag": 0.5})]:
        status, out, err = cli("waterfall", "--kind", kind, *args, "--format", "json", path)
        assert status == 0, err
        expected = json.loads(out)
        got = rq.waterfall(kind, path, **keywords)
        assert got["units"] == expected["units"]
        np.testing.assert_array_equal(got["rows"], expected["rows"])
        np.testing.assert_array_equal(got["columns"], expected["columns"])
        values = np.array([[-np.inf if v is None else v for v in row] for row in
                           expected["values"]])
        np.testing.assert_array_equal(got["values"], values)


def test_calls_on_threads_give_the_records_of_calls_one_after_another():
    responses = [decay(48000, 1.4, 0.3 + 0.2 * k, seed=10 + k, channels=2) for k in range(6)]
    alone = [rq.analyze(r, fs=48000) for r in responses]
    together = [None] * len(responses)

    def work(k):
        together[k] = rq.analyze(responses[k], fs=48000, threads=2)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(responses))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert together == alone


def test_the_gil_is_released_while_the_kernels_run():
    # With a switch interval this long the interpreter never takes the GIL from a thread that
    # holds it: the other thread can only run while a call has let it go.
    response = decay(16000, 0.3, 0.2, seed=20)
    events = []
    started = threading.Event()

    def other():
        started.wait()
        events.append("other ran")

    previous = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        t = threading.Thread(target=other)
        t.start()
        started.set()
        for _ in range(2000):
            rq.analyze(response, fs=16000, bands="octave")
            if events:
                break
        events.append("calls done")
        t.join()
    finally:
        sys.setswitchinterval(previous)
    assert events == ["other ran", "calls done"]


def test_records_make_the_batch_table(shared_ir, cli):
    paths = list(shared_ir.values())
    status, out, err = cli("batch", "--jobs", "2", *paths)
    assert status == 0, err
    frame = rq.to_frame([rq.analyze(p) for p in paths])
    # As the table reads the way the README reads batch's.
    pandas = pytest.importorskip("pandas")
    expected = pandas.read_csv(io.StringIO(out), sep="\t", dtype={"band": str})
    pandas.testing.assert_frame_equal(frame, expected)
    assert set(frame.channel) == {"left", "right", "pair"}
