"""Every function gives the batch command's numbers to the last digit on the same pedigree,
whatever form it takes in Python: numbers as names, categoricals, None/NaN/0 parents, parents
without a row, rows out of order, a dict of columns."""

import warnings

import numpy as np
import pandas as pd
import pytest

import inbreed
from conftest import digits17


@pytest.fixture
def forms(fixture_path):
    path = fixture_path("mixed.csv")
    text = pd.read_csv(path, dtype=str, keep_default_na=False)
    return {
        "path": path,
        "text": text,
        "numbers": pd.read_csv(path),  # integer ids, NaN parents
        "categories": text.astype("category"),
        "none": text.replace({"": None}),
        "dict": {c: list(text[c]) for c in text.columns},
        "shuffled": text.iloc[::-1],
    }


@pytest.fixture(autouse=True)
def quiet():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", inbreed.InbreedWarning)
        yield


def test_inbreeding(batch, fixture_path, forms):
    expected = batch("inbreeding", fixture_path("mixed.csv"), "--digits", 17)
    for form, ped in forms.items():
        f = inbreed.inbreeding(ped)
        assert isinstance(f, pd.Series)
        names = [str(a) for a in f.index]
        if form == "shuffled":
            names, f = names[::-1], f.iloc[::-1]
        assert names == list(expected["animal"]), form
        assert digits17(f) == list(expected["F"]), form


def test_ainverse(batch, fixture_path, forms, tmp_path):
    shuffled = tmp_path / "shuffled.csv"
    forms["shuffled"].to_csv(shuffled, index=False)
    for form in ("path", "categories", "numbers", "shuffled"):
        source = shuffled if form == "shuffled" else fixture_path("mixed.csv")
        out = tmp_path / "ainv.txt"
        logdet = batch("ainverse", source, "--names", "--digits", 17, "--log-determinant", "-o", out, output=False)
        triplets = pd.read_csv(out, sep=" ", header=None, dtype={0: str, 1: str}, float_precision="round_trip")
        result = inbreed.ainverse(forms[form])
        index = {name: i for i, name in enumerate(result.names)}
        rows = [index[a] for a in triplets[0]]
        cols = [index[b] for b in triplets[1]]
        matrix = result.matrix
        assert matrix.format == "csc"
        assert np.array_equal(np.asarray(matrix[rows, cols]).ravel(), triplets[2].to_numpy()), form
        assert np.array_equal(np.asarray(matrix[cols, rows]).ravel(), triplets[2].to_numpy()), form
        assert matrix.nnz == 2 * len(triplets) - len(result.names), form
        assert result.log_determinant == float(logdet.split(": ")[1]), form


def test_relationship_rows_and_pairs(batch, fixture_path, forms, tmp_path):
    rows = batch("relationship", fixture_path("mixed.csv"), "1039", "9002", "--digits", 17)
    got = inbreed.relationship(forms["categories"], ["1039", "9002"])
    assert list(got["animal"]) == list(rows["animal"]) and list(got["other"]) == list(rows["other"])
    assert digits17(got["a"]) == list(rows["a"]) and digits17(got["r"]) == list(rows["r"])
    pairs = tmp_path / "pairs.csv"
    pairs.write_text("1039,1040\n1001,1039\n9001,9002\n")
    expected = batch("relationship", fixture_path("mixed.csv"), "--pairs", pairs, "--digits", 17)
    got = inbreed.relationship(forms["numbers"], pairs=pd.read_csv(pairs, header=None))
    assert digits17(got["a"]) == list(expected["a"]) and digits17(got["r"]) == list(expected["r"])


def batch_stats(batch, path, folder):
    """The batch command's tables of ``stats`` as pandas reads them, every field as text, by the
    names pedigree_stats gives them."""
    out, animals, kinship = folder / "stats.csv", folder / "animals.csv", folder / "kinship.csv"
    batch("stats", path, "--born", "born", "--by", "herd", "--sex", "sex", "--animals", animals, "--mean-kinship",
          kinship, "--partial", "1001,1005", "--replicates", 300, "--seed", 7, "--digits", 17, "-o", out, output=False)
    files = {"cohorts": out, "reference": folder / "stats-origin.csv", "coancestry": folder / "stats-coancestry.csv",
             "mean_kinship": kinship, "generation_intervals": folder / "stats-generation-intervals.csv",
             "inbreeding_rate": folder / "stats-inbreeding-rate.csv", "animals": animals}
    return {name: pd.read_csv(file, dtype=str, keep_default_na=False) for name, file in files.items()}


def as_written(column):
    """A column of pedigree_stats as the command writes it with --digits 17."""
    if column.dtype == bool:
        return ["yes" if v else "no" for v in column]
    if column.dtype.kind in "iu":
        return [str(v) for v in column]
    if column.dtype.kind == "f":
        return ["" if np.isnan(v) else "inf" if np.isinf(v) else f"{v:.17f}" for v in column]
    return [str(v) for v in column]


def test_pedigree_stats_gives_every_table_of_the_batch_command(batch, forms, tmp_path):
    # The fixture with a sex column, for the four pathways of the generation intervals; the
    # command reads the same rows as each form, the shuffled form from a file of its own, since
    # the row order decides the animals sampled for coancestry and the gene drop's draws.
    text = forms["text"].copy()
    text["sex"] = ["M" if a in set(text["sire"]) else "F" if a in set(text["dam"]) else "" for a in text["id"]]
    path, shuffled = tmp_path / "plain.csv", tmp_path / "shuffled.csv"
    text.to_csv(path, index=False)
    text.iloc[::-1].to_csv(shuffled, index=False)
    (tmp_path / "plain").mkdir()
    (tmp_path / "shuffled").mkdir()
    expected = {"plain": batch_stats(batch, path, tmp_path / "plain"),
                "shuffled": batch_stats(batch, shuffled, tmp_path / "shuffled")}
    given = {"path": str(path), "numbers": pd.read_csv(path), "categories": text.astype("category"),
             "none": text.replace({"": None}), "shuffled": pd.read_csv(shuffled, dtype=str, keep_default_na=False)}
    for form, ped in given.items():
        want = expected["shuffled" if form == "shuffled" else "plain"]
        got = inbreed.pedigree_stats(ped, born="born", by="herd", sex="sex", partial=["1001", "1005"], replicates=300,
                                     seed=7, threads=2)
        assert list(got) == list(want), form
        for name, table in want.items():
            assert list(got[name].columns) == list(table.columns), (form, name)
            for column in table.columns:
                assert as_written(got[name][column]) == list(table[column]), (form, name, column)
    assert {"sire_son", "dam_daughter"} <= set(expected["plain"]["generation_intervals"]["pathway"])
    assert expected["plain"]["animals"]["F_new"].astype(float).sum() > 0


def test_pedigree_stats_without_the_animals_table(forms):
    got = inbreed.pedigree_stats(forms["text"], by="herd", animals=False)
    assert list(got) == ["cohorts", "reference", "coancestry", "mean_kinship"]
    assert list(got["cohorts"]["cohort"]) == ["herdA", "herdB", "unknown"]  # parents without a row: no herd


def test_mate(batch, fixture_path, forms, tmp_path):
    sires, dams = tmp_path / "sires", tmp_path / "dams"
    sires.write_text("1039\n1031\n1024\n")
    dams.write_text("1040\n1037\n1033\n1030\n")
    expected = batch("mate", fixture_path("mixed.csv"), "--sires", sires, "--dams", dams, "--best", 2, "--digits", 17)
    got = inbreed.mate(forms["text"], sires.read_text().split(), dams.read_text().split(), best=2)
    assert list(got["sire"]) == list(expected["sire"]) and list(got["dam"]) == list(expected["dam"])
    assert digits17(got["F_offspring"]) == list(expected["F_offspring"])


def test_check(batch, fixture_path):
    expected = batch("check", fixture_path("mixed.csv"), "--limit", 0, output=False).splitlines()
    got = inbreed.check(fixture_path("mixed.csv"), limit=0)
    assert "summary: " + got.summary == expected[-1]
    shown = [f"{fixture_path('mixed.csv')}, line {r.line}: {r.severity}: {r.message}" for r in got.findings.itertuples()]
    assert shown == [line for line in expected if ", line " in line]
    assert not got.errors
