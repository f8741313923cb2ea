\name{check}
\alias{check}
\title{What a breeder must fix or know about a pedigree}
\description{Every error and warning of the pedigree with its row or line, and a summary, as
  \command{inbreed check} reports them. Findings are returned, never signalled.}
\usage{check(ped, limit = 20, born = NULL, sex = NULL, sex_codes = NULL, max_interval = 30,
      base_inbreeding = NULL, columns = NULL, unknown = NULL, unknown_only = NULL,
      allow_selfing = FALSE, threads = NULL)}
\arguments{
  \item{ped}{a data frame or a file path; see \code{\link{inbreed-package}}.}
  \item{limit}{messages of each kind (0: all).}
  \item{born, sex}{the birth-year (a year or a date) and sex columns, by name; with them the
    sexes and ages of parents are checked too.}
  \item{sex_codes}{male codes, a slash, female codes, e.g. \code{"S,1/D,2"}.}
  \item{max_interval}{years between a parent's birth and its offspring's above which a parent
    is reported.}
  \item{base_inbreeding, columns, unknown, unknown_only, allow_selfing, threads}{as for
    \code{\link{inbreeding}}.}
}
\value{A list: \code{findings}, a data frame of \code{line} (the row of a data frame),
  \code{animal}, \code{severity} (error or warning), \code{kind} and \code{message};
  \code{not_shown}, the count of further findings of each kind beyond \code{limit};
  \code{summary}, animals, base animals, generations and inbreeding; \code{errors}, whether
  any finding is an error.}
\examples{
herd <- rbind(sample_herd, data.frame(animal = "JACK", sire = "HUGO", dam = "ZOE"))
check(herd)
}
