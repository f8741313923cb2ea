\name{relationship}
\alias{relationship}
\title{Additive relationships and coefficients of relationship}
\description{The additive relationship a and Wright's coefficient of relationship r of chosen
  animals with every animal, or of listed pairs, as \command{inbreed relationship} computes
  them.}
\usage{relationship(ped, animals = NULL, pairs = NULL, threads = NULL, base_inbreeding = NULL,
             columns = NULL, unknown = NULL, unknown_only = NULL, allow_selfing = FALSE)}
\arguments{
  \item{ped}{a data frame or a file path; see \code{\link{inbreed-package}}.}
  \item{animals}{names of animals whose relationships with every animal are wanted.}
  \item{pairs}{instead: a data frame (or matrix) whose first two columns are pairs of animals.}
  \item{threads, base_inbreeding, columns, unknown, unknown_only, allow_selfing}{as for
    \code{\link{inbreeding}}.}
}
\value{A data frame with columns \code{animal}, \code{other}, \code{a} and \code{r}: for
  \code{animals}, each with every animal (those with a row in row order, then the parents
  without one); for \code{pairs}, one row per pair.}
\examples{
head(relationship(sample_herd, "HUGO"))
relationship(sample_herd, pairs = data.frame(c("HUGO", "ELSA"), c("IRIS", "FINN")))
}
