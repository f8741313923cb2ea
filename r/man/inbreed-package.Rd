\name{inbreed-package}
\alias{inbreed-package}
\docType{package}
\title{Inbreeding, A-inverse and pedigree statistics for large pedigrees}
\description{
  The calculations of the \command{inbreed} batch commands, called from R with the same
  numbers: \code{\link{inbreeding}}, \code{\link{ainverse}}, \code{\link{relationship}},
  \code{\link{check}}, \code{\link{pedigree_stats}} and \code{\link{mate}}.
}
\section{The pedigree}{
  Every function takes \code{ped}, a data frame or the path of a file the batch commands read
  (delimited text with a header or without, gzipped or not, or a pedigree file \file{.INB}).
  In a data frame the animal, sire and dam columns are found by their names as the batch
  reader finds them in a header line (\code{animal}, \code{id}, \code{calf}, ...; \code{sire},
  \code{father}, \code{bull}, ...; \code{dam}, \code{mother}, \code{cow}, ...), else they are
  the first three; \code{columns = c("id", "father", "mother")} (names or numbers) chooses
  them. Columns may be character, factor, integer or numeric. Unknown parents are \code{NA},
  \code{""} and the codes \code{"0"}, \code{"NA"} and \code{"."}; \code{unknown = c("*", "-9")}
  adds codes, and \code{unknown_only = "NA"} uses its codes alone (besides \code{NA} and
  \code{""}), for a pedigree where \code{0} is an animal. An animal whose sire is its dam is an
  error unless \code{allow_selfing = TRUE}. A parent without a row of its own is a base animal
  (with a warning). \code{threads} sets the threads of every function (default: every core);
  the numbers are the same on any number.
  Rows may come in any order: parents are sorted before their offspring.
}
\section{Errors, warnings and interrupts}{
  A pedigree with errors (an animal listed twice, an animal that is its own parent, a loop)
  is an R error of class \code{inbreed_pedigree_error} that names the animals and rows; a
  request that cannot be done is an \code{inbreed_usage_error}, a file that cannot be read an
  \code{inbreed_input_output_error}. What a breeder should know but need not fix is an R
  warning, at most 20 of each kind and then a count. Ctrl-C stops a calculation within a
  fraction of a second and leaves R as it was.
}
\keyword{package}
