"""Errors are exceptions naming the animals and rows, warnings are warnings, and Ctrl-C stops
a long calculation."""

import _thread
import threading
import time
import warnings

import numpy as np
import pandas as pd
import pytest
import scipy.sparse.linalg

import inbreed
from conftest import cohorts, tabular


def test_duplicate_and_loop_are_errors_naming_rows():
    duplicate = pd.DataFrame({"id": ["A", "B", "A"], "sire": [None, "A", None], "dam": [None, None, None]})
    with pytest.raises(inbreed.PedigreeError, match="row 3: error: animal A appears again; its first row is 1"):
        inbreed.inbreeding(duplicate)
    loop = {"id": ["X", "Y", "Z"], "sire": ["Z", "X", "Y"], "dam": [0, 0, 0]}
    with pytest.raises(inbreed.PedigreeError, match=r"X is its own ancestor: Z \(row 3\) is sire of X"):
        inbreed.ainverse(loop)
    found = inbreed.check(loop)
    assert found.errors and "loop" in list(found.findings["kind"])


def test_warning_is_a_warning_and_the_result_comes():
    ped = pd.DataFrame({"animal": ["A", "B"], "sire": [np.nan, "S"], "dam": [None, "A"]})
    with pytest.warns(inbreed.InbreedWarning, match="sire S of B has no line of its own"):
        f = inbreed.inbreeding(ped)
    assert f.to_dict() == {"A": 0.0, "B": 0.0}


def test_bad_requests_are_refused():
    ped = pd.DataFrame({"animal": ["A"], "sire": [None], "dam": [None]})
    with pytest.raises(inbreed.UsageError, match="animal Q is not in"):
        inbreed.relationship(ped, ["Q"])
    with pytest.raises(inbreed.UsageError, match='column "father" is not in the header'):
        inbreed.inbreeding(ped, columns="animal,father,dam")
    with pytest.raises(inbreed.UsageError, match="names the sire in two columns"):
        inbreed.inbreeding(pd.DataFrame({"id": ["A"], "sire": [None], "Sire ID": [None], "dam": [None]}))
    chosen = inbreed.inbreeding(pd.DataFrame({"calf": ["D", "C"], "mother": [None, "D"], "father": [None, None]}))
    assert chosen.to_dict() == {"D": 0.0, "C": 0.0}
    with pytest.raises(TypeError):
        inbreed.inbreeding(42)


@pytest.mark.parametrize("codes, f, animals", [
    ({}, 0.125, 4),
    ({"unknown_only": "NA"}, 0.25, 5),
    ({"unknown": ["X"]}, 0.0, 3),
    ({"unknown_only": ["X", "-9"]}, 0.125, 4),
])
def test_unknown_adds_codes_and_unknown_only_replaces_them(codes, f, animals, tmp_path):
    # 0 and X are the sire and dam of A and B, whose offspring C is inbred through both when
    # both are animals, through one when the other is unknown, and not at all when neither is.
    ped = pd.DataFrame({"animal": ["A", "B", "C"], "sire": ["0", "0", "A"], "dam": ["X", "X", "B"]})
    path = tmp_path / "ped.csv"
    ped.to_csv(path, index=False)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", inbreed.InbreedWarning)
        for source in (ped, str(path)):
            assert inbreed.inbreeding(source, **codes)["C"] == f
            assert len(inbreed.ainverse(source, **codes).names) == animals
        if "unknown_only" in codes:  # 0 is an animal, the sire of both of C's parents
            rel = inbreed.relationship(ped, ["0"], **codes)
            assert rel.loc[rel["other"] == "C", "a"].tolist() == [0.5]


def test_selfing_is_an_error_unless_allowed():
    ped = {"animal": ["P", "S"], "sire": [None, "P"], "dam": [None, "P"]}
    with pytest.raises(inbreed.PedigreeError, match="row 2"):
        inbreed.inbreeding(ped)
    with pytest.warns(inbreed.InbreedWarning, match="P is dam of S and is also used as a sire"):
        assert inbreed.inbreeding(ped, allow_selfing=True).tolist() == [0.0, 0.5]
    assert inbreed.check(ped).errors and not inbreed.check(ped, allow_selfing=True).errors


def test_mate_warns_of_candidates_in_the_wrong_list_at_most_the_batch_limit():
    # 25 dams each with one offspring by sire S: every dam is also named as a candidate sire.
    dams = [f"D{k:02d}" for k in range(1, 26)]
    ped = {"animal": ["S"] + dams + [f"O{k}" for k in range(1, 26)], "sire": [None] * 26 + ["S"] * 25,
           "dam": [None] * 26 + dams}
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        table = inbreed.mate(ped, ["S"] + dams, ["D01", "S"])
    shown = [str(w.message) for w in caught if issubclass(w.category, inbreed.InbreedWarning)]
    assert len(table) == 52
    wrong = [m for m in shown if m.startswith("sires: warning: candidate sire D") and m.endswith("never a sire")]
    assert len(wrong) == 20
    assert "sires: 5 more candidate sires that are dams not shown" in shown
    assert "dams: warning: candidate dam S is a sire in the pedigree, never a dam" in shown
    assert any("D01 is a candidate sire and a candidate dam" in m for m in shown)


def test_threads_is_at_least_one():
    ped = {"animal": ["A"], "sire": [None], "dam": [None]}
    with pytest.raises(inbreed.UsageError, match="threads is at least 1"):
        inbreed.inbreeding(ped, threads=0)
    assert not inbreed.check(ped, threads=2).errors


def test_ainverse_times_a_is_identity():
    rng = np.random.default_rng(3)
    n = 300
    animal = [str(i) for i in range(1, n + 1)]
    sire = [None] * 10 + [str(2 * rng.integers(1, i // 2 + 1) - 1) for i in range(11, n + 1)]
    dam = [None] * 10 + [str(2 * rng.integers(1, (i - 1) // 2 + 1)) for i in range(11, n + 1)]
    A = tabular(animal, sire, dam)
    result = inbreed.ainverse({"animal": animal, "sire": sire, "dam": dam})
    order = [result.names.index(a) for a in animal]
    Ainv = result.matrix[order][:, order]
    assert np.abs(Ainv @ A - np.eye(n)).max() < 1e-9
    assert np.abs((Ainv @ scipy.sparse.linalg.inv(Ainv)).toarray() - np.eye(n)).max() < 1e-9
    assert abs(result.log_determinant - np.linalg.slogdet(A)[1]) < 1e-9


def test_keyboard_interrupt_stops_within_a_second():
    # One thread, many sires with few offspring each: several seconds of work in a release build.
    big = cohorts(10**6)
    fired = []

    def interrupt():
        fired.append(time.monotonic())
        _thread.interrupt_main()

    timer = threading.Timer(1.5, interrupt)
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        try:
            inbreed.inbreeding(big, threads=1)
        finally:
            back = time.monotonic()
            timer.join()
    assert back - fired[0] < 1
    assert inbreed.inbreeding(big.head(3)).tolist() == [0, 0, 0]
