\name{ainverse}
\alias{ainverse}
\title{The inverse of the additive relationship matrix}
\description{A-inverse by Henderson's rules with inbreeding, straight from the pedigree, as the
  batch command \command{inbreed ainverse} computes it; A itself is never formed.}
\usage{ainverse(ped, base_inbreeding = NULL, threads = NULL, columns = NULL, unknown = NULL,
         unknown_only = NULL, allow_selfing = FALSE)}
\arguments{
  \item{ped}{a data frame or a file path; see \code{\link{inbreed-package}}.}
  \item{base_inbreeding}{known inbreeding of animals with an unknown parent, as for
    \code{\link{inbreeding}}.}
  \item{threads, columns, unknown, unknown_only, allow_selfing}{as for \code{\link{inbreeding}}.}
}
\value{A symmetric sparse matrix (\code{Matrix::dsCMatrix}) with the animals' names as
  dimnames, in ancestry order (parents before offspring), and \code{attr(, "logdet")}, the log
  of the determinant of A. A pedigree whose A has no inverse (an animal whose parents both
  have F = 1) is an error naming the animal.}
\examples{
Ainv <- ainverse(sample_herd)
Ainv["IRIS", "IRIS"]
attr(Ainv, "logdet")
}
