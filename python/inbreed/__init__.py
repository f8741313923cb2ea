"""inbreed from Python: inbreeding coefficients, A-inverse, relationships, pedigree checks,
population statistics and mating plans, computed by the same code as the ``inbreed`` batch
commands, with the same numbers.

Every function takes the pedigree as a pandas DataFrame, a dict of columns, or the path of a
file the batch commands read (CSV or other delimited text, gzipped or not, or an .INB file).
The animal, sire and dam columns are found by their names as the batch reader finds them in
a header line (``animal``/``id``/..., ``sire``/``father``/..., ``dam``/``mother``/...), else
they are the first three; ``columns="id,father,mother"`` (or a list of three names or numbers
from 1) chooses them. Unknown parents are missing values (None, NaN, pd.NA), empty strings
and the codes ``0``, ``NA`` and ``.``; ``unknown=["*", "-9"]`` adds codes, and
``unknown_only=["NA"]`` uses its codes alone (besides missing values), for a pedigree where
``0`` is an animal. An animal whose sire is its dam is an error unless
``allow_selfing=True``. ``threads`` defaults to every core; the results are the same on any
number. Rows need no order: parents are sorted before their offspring.

Errors (duplicate animals, loops, an animal that is its own parent) raise PedigreeError with
the rows they are on; what a breeder should know but need not fix is an InbreedWarning.
Ctrl-C stops a long calculation.
"""

import csv
import os
import tempfile
import warnings
from collections import namedtuple

import numpy as np

from . import _inbreed
from ._inbreed import PedigreeError, UsageError

try:
    import pandas as pd
except ImportError:  # the functions that return tables need pandas; inbreeding gives an array
    pd = None

__all__ = ["inbreeding", "ainverse", "relationship", "check", "pedigree_stats", "mate",
           "PedigreeError", "UsageError", "InbreedWarning", "AInverse", "CheckResult"]


class InbreedWarning(UserWarning):
    """A finding in the pedigree that does not stop the calculation."""


AInverse = namedtuple("AInverse", "matrix names log_determinant")
CheckResult = namedtuple("CheckResult", "findings not_shown summary errors")


def _column_text(value):
    if isinstance(value, (list, tuple)):
        return ",".join(str(v) for v in value)
    return "" if value is None else str(value)


def _prepared(column):
    """A column as the compiled part takes it: an integer or float array, or an object array
    whose missing values are None."""
    if pd is not None and isinstance(column, (pd.Series, pd.Index)):
        if isinstance(column.dtype, pd.CategoricalDtype):
            column = column.astype(object)
        if column.dtype.kind in "iu":
            return column.to_numpy(dtype=np.int64)
        if column.dtype.kind == "f":
            return column.to_numpy(dtype=np.float64)
        values = column.to_numpy(dtype=object)
        missing = pd.isna(values)
    else:
        values = np.asarray(column)
        if values.dtype.kind in "iuf":
            return values
        values = values.astype(object)
        missing = np.array([v is None or (isinstance(v, float) and v != v) for v in values], dtype=bool)
    if missing.any():
        values = values.copy()
        values[missing] = None
    return values


class _Pedigree:
    """The pedigree argument turned into what the compiled part reads, and the options."""

    def __init__(self, ped, columns, unknown, threads, born=None, by=None, sex=None, unknown_only=None,
                 allow_selfing=False, **files):
        self.options = {"allow_selfing": bool(allow_selfing)}
        self.animals = None  # the animal column of a table, for the index of results
        self._files = []
        if isinstance(ped, (str, os.PathLike)):
            self.source = os.fspath(ped)
            if columns is not None:
                self.options["columns"] = _column_text(columns)
            for key, name in (("born", born), ("by", by), ("sex", sex)):
                if name is not None:
                    self.options[key] = str(name)
        else:
            table = ped
            if pd is not None and isinstance(ped, pd.DataFrame):
                names = [str(c) for c in ped.columns]
                get = lambda i: ped.iloc[:, i]
            elif isinstance(ped, dict):
                names = [str(c) for c in ped]
                keys = list(ped)
                get = lambda i: table[keys[i]]
            else:
                raise TypeError("the pedigree is a pandas DataFrame, a dict of columns or a file path")
            chosen = list(_inbreed.choose_columns(names, _column_text(columns)))
            for key, name in (("born", born), ("by", by), ("sex", sex)):
                if name is None:
                    continue
                if str(name) not in names:
                    raise UsageError(f'column "{name}" is not in the data frame ({", ".join(names)})')
                chosen.append(names.index(str(name)))
                self.options[key] = str(len(chosen))
            self.animals = get(chosen[0])
            self.source = [_prepared(get(i)) for i in chosen]
        for key, codes in (("unknown", unknown), ("unknown_only", unknown_only)):
            if codes is not None:
                self.options[key] = [codes] if isinstance(codes, str) else [str(u) for u in codes]
        if threads is not None:
            if int(threads) < 1:
                raise UsageError("threads is at least 1")
            self.options["threads"] = int(threads)
        for key, value in files.items():
            if value is not None:
                self.options[key] = self._file(key, value)

    def _file(self, key, value):
        """A file path as it is; animals (reference) or known inbreeding (a dict, a Series or
        a two-column table) written to a temporary file for the reader."""
        if isinstance(value, (str, os.PathLike)):
            return os.fspath(value)
        handle = tempfile.NamedTemporaryFile("w", newline="", suffix=".csv", delete=False)
        self._files.append(handle.name)
        with handle:
            out = csv.writer(handle)
            if key == "reference":
                out.writerow(["animal"])
                out.writerows([a] for a in value)
            else:
                if pd is not None and isinstance(value, pd.DataFrame):
                    rows = value.iloc[:, :2].itertuples(index=False)
                elif pd is not None and isinstance(value, pd.Series):
                    rows = value.items()
                else:
                    rows = dict(value).items()
                out.writerow(["animal", "F"])
                out.writerows((a, repr(float(f))) for a, f in rows)
        return handle.name

    def __enter__(self):
        return self

    def __exit__(self, *error):
        for name in self._files:
            os.unlink(name)

    def warn(self, lines):
        for line in lines:
            warnings.warn(line, InbreedWarning, stacklevel=3)

    def index(self, names):
        """The index of a result in input order: the table's own animal column, else the names."""
        if self.animals is not None and len(self.animals) == len(names):
            values = self.animals.to_numpy() if hasattr(self.animals, "to_numpy") else np.asarray(self.animals)
            return pd.Index(values, name="animal")
        return pd.Index(names, name="animal")


def _needs_pandas():
    if pd is None:
        raise ImportError("this function returns pandas tables; install pandas (Debian: python3-pandas)")


def inbreeding(ped, *, columns=None, unknown=None, unknown_only=None, allow_selfing=False, threads=None,
               base_inbreeding=None):
    """Every animal's inbreeding coefficient F, in the order of the pedigree's rows: a pandas
    Series indexed by animal (a numpy array when pandas is absent). Parents without a row of
    their own are base animals and are not listed. ``base_inbreeding`` gives known F of
    animals with an unknown parent: a dict or Series animal -> F, a two-column table, or a
    file of animal,F lines. ``threads`` defaults to every core; results are the same."""
    with _Pedigree(ped, columns, unknown, threads, unknown_only=unknown_only, allow_selfing=allow_selfing,
                   base_inbreeding=base_inbreeding) as p:
        values, names, warned = _inbreed.inbreeding(p.source, p.options)
        p.warn(warned)
        if pd is None:
            return values
        if names is None:
            names = [None] * len(values)
        return pd.Series(values, index=p.index(names), name="F")


def ainverse(ped, *, columns=None, unknown=None, unknown_only=None, allow_selfing=False, threads=None,
             base_inbreeding=None):
    """The inverse of the additive relationship matrix as AInverse(matrix, names,
    log_determinant): a symmetric scipy.sparse.csc_matrix whose rows and columns are the
    animals in ancestry order (parents before offspring), their names, and log|A|."""
    import scipy.sparse
    with _Pedigree(ped, columns, unknown, threads, unknown_only=unknown_only, allow_selfing=allow_selfing,
                   base_inbreeding=base_inbreeding) as p:
        value, row, start, names, log_determinant, warned = _inbreed.ainverse(p.source, p.options)
        p.warn(warned)
        n = len(names)
        upper = scipy.sparse.csc_matrix((value, row, start), shape=(n, n))
        strict = scipy.sparse.triu(upper, k=1)
        matrix = (upper + strict.T).tocsc()
        matrix.sort_indices()
        return AInverse(matrix, names, log_determinant)


def _relationship_frame(result):
    animal, other, a, r, _ = result
    return pd.DataFrame({"animal": animal, "other": other, "a": a, "r": r})


def relationship(ped, animals=None, *, pairs=None, columns=None, unknown=None, unknown_only=None, allow_selfing=False,
                 threads=None, base_inbreeding=None):
    """Additive relationships (a) and coefficients of relationship (r) as a DataFrame animal,
    other, a, r: each of ``animals`` with every animal, or one row for each pair of ``pairs``
    (a list of two-name tuples, or a table whose first two columns are the pairs)."""
    _needs_pandas()
    if (animals is None) == (pairs is None):
        raise UsageError("name animals or give pairs, not both or neither")
    with _Pedigree(ped, columns, unknown, threads, unknown_only=unknown_only, allow_selfing=allow_selfing,
                   base_inbreeding=base_inbreeding) as p:
        if animals is not None:
            names = [animals] if isinstance(animals, str) else [str(a) for a in animals]
            result = _inbreed.relationship(p.source, p.options, names)
        else:
            if isinstance(pairs, pd.DataFrame):
                first, second = pairs.iloc[:, 0], pairs.iloc[:, 1]
            else:
                first, second = zip(*pairs) if len(pairs) else ((), ())
            result = _inbreed.pairs(p.source, p.options, [str(a) for a in first], [str(b) for b in second])
        p.warn(result[4])
        return _relationship_frame(result)


def check(ped, *, limit=20, columns=None, unknown=None, unknown_only=None, allow_selfing=False, born=None, sex=None,
          sex_codes=None, max_interval=30, threads=None, base_inbreeding=None):
    """What ``inbreed check`` reports, as CheckResult(findings, not_shown, summary, errors):
    a DataFrame of findings (line, animal, severity, kind, message; ``limit`` messages of each
    kind, 0 for all), how many more of each kind there are, the summary line, and whether
    there are errors. Findings are never raised."""
    _needs_pandas()
    with _Pedigree(ped, columns, unknown, threads, born=born, sex=sex, unknown_only=unknown_only,
                   allow_selfing=allow_selfing, base_inbreeding=base_inbreeding) as p:
        p.options["limit"] = int(limit)
        if sex_codes is not None:
            p.options["sex_codes"] = str(sex_codes)
        line, animal, severity, kind, message, not_shown, summary, errors = _inbreed.check(p.source, p.options,
                                                                                          int(max_interval))
        if p.animals is not None:  # a row that is no animal's own (a duplicate) still names its animal
            column = list(p.animals)
            animal = [a if a is not None or not 0 < n <= len(column) else str(column[n - 1])
                      for a, n in zip(animal, line)]
        findings = pd.DataFrame({"line": np.asarray(line, dtype=np.int64), "animal": animal, "severity": severity,
                                 "kind": kind, "message": message})
        return CheckResult(findings, dict(not_shown), summary, errors)


def pedigree_stats(ped, *, born=None, by=None, reference=None, sex=None, sex_codes=None, animals=True,
                   replicates=1000, seed=1, partial=None, columns=None, unknown=None, unknown_only=None,
                   allow_selfing=False, threads=None, base_inbreeding=None):
    """What ``inbreed stats`` computes, as a dict of DataFrames with the command's column names
    and rows:

    - ``cohorts``: by the ``by`` column, else the birth year of ``born``, else one cohort
      "all": animals, mean F, equivalent generations, delta F, Ne from delta F with its
      standard error, completeness of five generations, the sires and dams used, and Ne from
      the increase in coancestry (``mean_delta_C``, ``Ne_coancestry``) with its standard error;
    - ``reference``: of the last cohort or of the ``reference`` animals (a list or a file):
      founders, fe, ancestors, fa, the genes they explain, the mean coancestry and fg;
    - ``coancestry``: the mean coancestry within each cohort and between each two;
    - ``mean_kinship``: every animal's mean kinship with the reference, lowest first;
    - with ``born``: ``generation_intervals`` by cohort and pathway (the four of selection
      with ``sex``), and ``inbreeding_rate`` (delta F per year and per generation, its Ne);
    - with ``animals=True`` (the default): ``animals``, each animal's F, generations,
      delta F, completeness, Ballou's ancestral inbreeding ``F_ballou``, Kalinowski's
      ``F_new`` and ``F_a_kalinowski`` by a gene drop of ``replicates`` replicates drawn
      from ``seed`` (with their standard errors), and ``F_partial_NAME`` for each founder
      named in ``partial``. The gene drop costs about ``replicates`` passes over the pedigree.

    Undefined figures are NaN; an unbounded Ne is inf."""
    _needs_pandas()
    if not 1 <= int(replicates) <= 10**8:
        raise UsageError("replicates is from 1 to 100000000")
    if int(seed) < 0:
        raise UsageError("seed is at least 0")
    with _Pedigree(ped, columns, unknown, threads, born=born, by=by, sex=sex, unknown_only=unknown_only,
                   allow_selfing=allow_selfing, reference=reference, base_inbreeding=base_inbreeding) as p:
        p.options.update(animals=bool(animals), replicates=int(replicates), seed=int(seed))
        if sex_codes is not None:
            p.options["sex_codes"] = str(sex_codes)
        if partial is not None:
            p.options["partial"] = [partial] if isinstance(partial, str) else [str(f) for f in partial]
        tables, warned = _inbreed.stats(p.source, p.options)
        p.warn(warned)
        return {name: pd.DataFrame(dict(columns)) for name, columns in tables}


def mate(ped, sires, dams, *, best=None, columns=None, unknown=None, unknown_only=None, allow_selfing=False,
         threads=None, base_inbreeding=None):
    """The expected inbreeding of the offspring of candidate sires with candidate dams, as a
    DataFrame sire, dam, F_offspring: every pair, or with ``best=K`` the K sires of lowest F
    for each dam, lowest first. ``.attrs["mean_kinship"]`` holds each sire's mean
    relationship with the dams and half of it. A candidate sire known only as a dam, a
    candidate dam known only as a sire, and an animal on both lists each give an
    InbreedWarning (at most 20 of each kind, and a count of the rest)."""
    _needs_pandas()
    if best is not None and int(best) < 1:
        raise UsageError("best is at least 1")
    with _Pedigree(ped, columns, unknown, threads, unknown_only=unknown_only, allow_selfing=allow_selfing,
                   base_inbreeding=base_inbreeding) as p:
        sire, dam, f, candidates, mean, warned, candidate_warnings = _inbreed.mate(
            p.source, p.options, [str(s) for s in sires], [str(d) for d in dams], int(best or 0))
        p.warn(warned + candidate_warnings)
        table = pd.DataFrame({"sire": sire, "dam": dam, "F_offspring": f})
        table.attrs["mean_kinship"] = pd.DataFrame({"sire": candidates, "mean_relationship": mean,
                                                    "mean_kinship": 0.5 * np.asarray(mean)})
        return table
