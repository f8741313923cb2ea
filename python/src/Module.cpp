// The Python module's compiled part, _inbreed: each function takes the pedigree (a file path,
// or columns prepared by the package's Python code), reads it and computes with the GIL
// released, and gives back plain lists and numpy arrays that the Python code turns into
// pandas and scipy objects. Errors are exceptions with the batch command's message.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cmath>

#include "batch/Calculations.h"
#include "batch/PedigreeText.h"
#include "batch/ResultTables.h"

namespace py = pybind11;
using namespace inbreed;
using batch::AnimalNumber;

namespace {

// Thrown by the checkpoint when Python has a pending KeyboardInterrupt (left set as the
// thread's error) to unwind out of the calculation.
struct Interrupted {};

// The pedigree argument: a path, or a list of columns (animal, sire, dam, then further ones),
// each a numpy array of integers or floats, or of Python objects (str, int, float, None).
void WriteObject(const py::handle& column, std::size_t row, api::PedigreeText& text) {
  PyObject* item = PySequence_GetItem(column.ptr(), static_cast<Py_ssize_t>(row));
  if (item == nullptr) throw py::error_already_set();
  const py::object value = py::reinterpret_steal<py::object>(item);
  if (value.is_none()) return text.Missing();
  if (PyUnicode_Check(item)) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(item, &size);
    if (utf8 == nullptr) throw py::error_already_set();
    return text.Text(std::string_view(utf8, static_cast<std::size_t>(size)));
  }
  if (PyBool_Check(item)) throw py::type_error("pedigree columns hold names, not True or False");
  if (PyLong_Check(item)) return text.Text(py::str(value).cast<std::string>());
  if (PyFloat_Check(item)) return text.Number(PyFloat_AsDouble(item));
  return text.Text(py::str(value).cast<std::string>());
}

std::string FrameText(const py::list& columns) {
  const std::size_t rows = columns.empty() ? 0 : py::len(columns[0]);
  std::vector<char> kinds;
  std::vector<py::array_t<std::int64_t>> integers(columns.size());
  std::vector<py::array_t<double>> floats(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (py::len(columns[c]) != rows) throw py::value_error("the pedigree's columns differ in length");
    char kind = 'o';
    if (py::isinstance<py::array>(columns[c])) {
      const char dtype = columns[c].cast<py::array>().dtype().kind();
      if (dtype == 'i' || dtype == 'u') {
        kind = 'i';
        integers[c] = columns[c].cast<py::array_t<std::int64_t, py::array::forcecast>>();
      } else if (dtype == 'f') {
        kind = 'f';
        floats[c] = columns[c].cast<py::array_t<double, py::array::forcecast>>();
      } else if (dtype == 'b') {
        throw py::type_error("pedigree columns hold names, not True or False");
      }
    }
    kinds.push_back(kind);
  }
  api::PedigreeText text(columns.size(), rows);
  for (std::size_t row = 0; row < rows; ++row)
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (kinds[c] == 'i') text.Integer(integers[c].at(static_cast<py::ssize_t>(row)));
      else if (kinds[c] == 'f') text.Number(floats[c].at(static_cast<py::ssize_t>(row)));
      else WriteObject(columns[c], row, text);
    }
  return text.Take();
}

// The module's exception types, which the module object keeps alive.
PyObject* pedigreeError = nullptr;
PyObject* usageError = nullptr;

[[noreturn]] void Raise(const batch::Outcome& outcome) {
  PyObject* type = outcome.kind == batch::OutcomeKind::PedigreeError ? pedigreeError
                   : outcome.kind == batch::OutcomeKind::UsageError  ? usageError
                                                                     : PyExc_OSError;
  PyErr_SetString(type, api::EscapedLines(outcome.message).c_str());
  throw py::error_already_set();
}

// What every function takes besides the pedigree, from the Python code's keyword dictionary.
api::Request MakeRequest(const py::object& source, const py::dict& options) {
  api::Request request;
  batch::PedigreeOptions& pedigree = request.pedigree;
  auto text = [&](const char* key) { return options.contains(key) ? options[key].cast<std::string>() : std::string(); };
  if (py::isinstance<py::str>(source)) {
    pedigree.path = source.cast<std::string>();
    if (pedigree.path.empty()) throw py::value_error("the pedigree's path is empty");
    pedigree.read.columns = text("columns");
    pedigree.read.delimiter = text("delimiter");
  } else {
    request.text = FrameText(source.cast<py::list>());
    pedigree.read.delimiter = ",";
    pedigree.read.header = batch::HeaderLine::Absent;
  }
  if (options.contains("unknown"))
    pedigree.read.addedUnknownCodes = options["unknown"].cast<std::vector<std::string>>();
  if (options.contains("unknown_only"))
    pedigree.read.unknownCodes = options["unknown_only"].cast<std::vector<std::string>>();
  if (options.contains("allow_selfing")) pedigree.read.allowSelfing = options["allow_selfing"].cast<bool>();
  pedigree.born = text("born");
  pedigree.sex = text("sex");
  pedigree.sexCodes = text("sex_codes");
  pedigree.baseInbreeding = text("base_inbreeding");
  request.population.by = text("by");
  if (options.contains("reference")) request.population.reference = text("reference");
  if (options.contains("threads")) pedigree.threads = options["threads"].cast<unsigned>();
  if (options.contains("limit")) request.messagesPerProblem = options["limit"].cast<std::size_t>();
  request.checkpoint = [last = std::chrono::steady_clock::now()]() mutable {
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(20)) return;
    last = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) throw Interrupted{};
  };
  return request;
}

// Runs `work` without the GIL; an interrupt becomes the pending KeyboardInterrupt.
template <typename Work>
void WithoutLock(Work&& work) {
  bool interrupted = false;
  {
    py::gil_scoped_release release;
    try {
      work();
    } catch (const Interrupted&) {
      interrupted = true;
    }
  }
  if (interrupted) throw py::error_already_set();
}

py::object Text(std::string_view text) {
  PyObject* object = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

py::list Names(const batch::PedigreeTable& table, const std::vector<AnimalNumber>& animals) {
  py::list names(animals.size());
  for (std::size_t i = 0; i < animals.size(); ++i) names[i] = Text(table.name[animals[i]]);
  return names;
}

template <typename T>
py::array_t<T> Array(const std::vector<T>& values) {
  return py::array_t<T>(static_cast<py::ssize_t>(values.size()), values.data());
}

// Reads the pedigree; the warnings go back with every result.
struct Read {
  api::Request request;
  api::Pedigree pedigree;
  Read(const py::object& source, const py::dict& options, bool refuseErrors = true)
      : request(MakeRequest(source, options)) {
    batch::Outcome outcome;
    WithoutLock([&] { outcome = api::ReadPedigree(request, pedigree, refuseErrors); });
    if (!outcome.IsDone()) Raise(outcome);
  }
  py::list Warnings() const {
    py::list lines;
    for (const std::string& line : api::FindingLines(pedigree.findings, pedigree.table.source, pedigree.table.lineWord))
      lines.append(Text(line));
    return lines;
  }
  std::vector<AnimalNumber> NumbersUpTo(AnimalNumber count) const {
    std::vector<AnimalNumber> numbers(count);
    for (AnimalNumber a = 0; a < count; ++a) numbers[a] = a + 1;
    return numbers;
  }
};

py::tuple Inbreeding(const py::object& source, const py::dict& options) {
  Read read(source, options);
  std::vector<double> inbreeding;
  WithoutLock([&] { inbreeding = api::Inbreeding(read.request, read.pedigree); });
  const std::vector<AnimalNumber>& order = read.pedigree.table.inputOrder;
  std::vector<double> inOrder(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) inOrder[k] = inbreeding[order[k]];
  py::object names = py::none();
  if (py::isinstance<py::str>(source)) names = Names(read.pedigree.table, order);
  return py::make_tuple(Array(inOrder), names, read.Warnings());
}

py::tuple AInverse(const py::object& source, const py::dict& options) {
  Read read(source, options);
  api::SparseInverse inverse;
  batch::Outcome outcome;
  WithoutLock([&] { outcome = api::AInverseMatrix(read.request, read.pedigree, inverse); });
  if (!outcome.IsDone()) Raise(outcome);
  const batch::PedigreeTable& table = read.pedigree.table;
  return py::make_tuple(Array(inverse.value), Array(inverse.row), Array(inverse.columnStart),
                        Names(table, read.NumbersUpTo(table.Count())), inverse.logDeterminant, read.Warnings());
}

py::tuple RelationshipTable(const Read& read, const api::Relationships& result) {
  return py::make_tuple(Names(read.pedigree.table, result.animal), Names(read.pedigree.table, result.other),
                        Array(result.additive), Array(result.coefficient), read.Warnings());
}

py::tuple Relationship(const py::object& source, const py::dict& options, const std::vector<std::string>& animals) {
  Read read(source, options);
  api::Relationships result;
  batch::Outcome outcome;
  WithoutLock([&] { outcome = api::RelationshipRows(read.request, read.pedigree, animals, result); });
  if (!outcome.IsDone()) Raise(outcome);
  return RelationshipTable(read, result);
}

py::tuple Pairs(const py::object& source, const py::dict& options, const std::vector<std::string>& first,
                const std::vector<std::string>& second) {
  if (first.size() != second.size()) throw py::value_error("pairs need as many first animals as second ones");
  Read read(source, options);
  api::Relationships result;
  batch::Outcome outcome;
  WithoutLock([&] { outcome = api::RelationshipPairs(read.request, read.pedigree, first, second, result); });
  if (!outcome.IsDone()) Raise(outcome);
  return RelationshipTable(read, result);
}

py::tuple Check(const py::object& source, const py::dict& options, int maxInterval) {
  Read read(source, options, false);
  api::CheckReport report;
  WithoutLock([&] { report = api::Check(read.request, read.pedigree, maxInterval); });
  py::list line, animal, severity, kind, message;
  for (const api::CheckReport::Line& finding : report.findings) {
    line.append(finding.line);
    animal.append(finding.animal == batch::UnknownParent ? py::none() : Text(read.pedigree.table.name[finding.animal]));
    severity.append(finding.error ? "error" : "warning");
    kind.append(finding.kind);
    message.append(Text(finding.message));
  }
  py::list notShown;
  for (const auto& [name, count] : report.notShown) notShown.append(py::make_tuple(name, count));
  return py::make_tuple(line, animal, severity, kind, message, notShown, report.summary, report.errors);
}

// A result table as (name, [(column name, values)...]): numbers and flags as float arrays,
// whole numbers as int64 arrays, texts as lists of str.
py::tuple TableOf(const api::ResultTable& table) {
  py::list columns;
  for (const api::ResultColumn& column : table.columns) {
    using Kind = api::ResultColumn::Kind;
    py::object values;
    if (column.kind == Kind::Text) {
      py::list texts;
      for (const std::string& text : column.texts) texts.append(Text(text));
      values = texts;
    } else if (column.kind == Kind::Count) {
      values = Array(std::vector<std::int64_t>(column.numbers.begin(), column.numbers.end()));
    } else if (column.kind == Kind::Flag) {
      std::vector<std::uint8_t> flags(column.numbers.begin(), column.numbers.end());
      values = Array(flags).attr("astype")("bool");
    } else {
      values = Array(column.numbers);
    }
    columns.append(py::make_tuple(column.name, values));
  }
  return py::make_tuple(table.name, columns);
}

py::tuple Stats(const py::object& source, const py::dict& options) {
  Read read(source, options);
  api::StatisticsOptions wanted;
  if (options.contains("animals")) wanted.animals = options["animals"].cast<bool>();
  if (options.contains("replicates")) wanted.replicates = options["replicates"].cast<std::uint32_t>();
  if (options.contains("seed")) wanted.seed = options["seed"].cast<std::uint64_t>();
  if (options.contains("partial")) wanted.partial = options["partial"].cast<std::vector<std::string>>();
  api::PopulationStats stats;
  batch::Outcome outcome;
  WithoutLock([&] { outcome = api::Statistics(read.request, read.pedigree, wanted, stats); });
  if (!outcome.IsDone()) Raise(outcome);
  py::list tables;
  for (const api::ResultTable& table : api::StatisticsTables(stats, read.pedigree.table)) tables.append(TableOf(table));
  return py::make_tuple(tables, read.Warnings());
}

py::tuple Mate(const py::object& source, const py::dict& options, const std::vector<std::string>& sires,
               const std::vector<std::string>& dams, std::size_t best) {
  Read read(source, options);
  api::Matings result;
  batch::Outcome outcome;
  WithoutLock([&] { outcome = api::Mate(read.request, read.pedigree, sires, dams, best, result); });
  if (!outcome.IsDone()) Raise(outcome);
  std::vector<AnimalNumber> sire, dam;
  for (std::size_t k = 0; k < result.sire.size(); ++k) {
    sire.push_back(result.sires[result.sire[k]]);
    dam.push_back(result.dams[result.dam[k]]);
  }
  const batch::PedigreeTable& table = read.pedigree.table;
  py::list candidateWarnings;
  for (const std::string& line : result.warnings) candidateWarnings.append(Text(line));
  return py::make_tuple(Names(table, sire), Names(table, dam), Array(result.offspringInbreeding),
                        Names(table, result.sires), Array(result.meanRelationship), read.Warnings(), candidateWarnings);
}

py::tuple ChooseColumns(const std::vector<std::string>& names, const std::string& columns) {
  std::array<std::size_t, 3> chosen{};
  if (batch::Outcome outcome = api::ChooseFrameColumns(names, columns, chosen); !outcome.IsDone()) Raise(outcome);
  return py::make_tuple(chosen[0], chosen[1], chosen[2]);
}

}  // namespace

PYBIND11_MODULE(_inbreed, m) {
  m.doc() = "The compiled part of inbreed; use the functions of the inbreed package.";
  // Raised with the batch command's message: a pedigree (or a list of animals) with errors,
  // and a request that cannot be done (an option that does not fit, an animal not in it).
  static py::exception<std::runtime_error> pedigree(m, "PedigreeError", PyExc_ValueError);
  static py::exception<std::domain_error> usage(m, "UsageError", PyExc_ValueError);
  pedigreeError = pedigree.ptr();
  usageError = usage.ptr();
  m.def("inbreeding", &Inbreeding);
  m.def("ainverse", &AInverse);
  m.def("relationship", &Relationship);
  m.def("pairs", &Pairs);
  m.def("check", &Check);
  m.def("stats", &Stats);
  m.def("mate", &Mate);
  m.def("choose_columns", &ChooseColumns);
}
