\name{mate}
\alias{mate}
\title{Expected inbreeding of planned matings}
\description{The expected inbreeding of the offspring of candidate sires with candidate dams
  (half their additive relationship), as \command{inbreed mate} computes it, without ever
  forming the whole relationship matrix.}
\usage{mate(ped, sires, dams, best = NULL, threads = NULL, base_inbreeding = NULL, columns = NULL,
     unknown = NULL, unknown_only = NULL, allow_selfing = FALSE)}
\arguments{
  \item{ped}{a data frame or a file path; see \code{\link{inbreed-package}}.}
  \item{sires, dams}{the candidates' names; repeated names count once.}
  \item{best}{for each dam only the \code{best} sires of lowest F, lowest first (default:
    every pair).}
  \item{threads, base_inbreeding, columns, unknown, unknown_only, allow_selfing}{as for
    \code{\link{inbreeding}}.}
}
\value{A data frame of \code{sire}, \code{dam} and \code{F_offspring}, with
  \code{attr(, "mean_kinship")}, a data frame of each sire's mean relationship with the dams
  and half of it. A candidate sire that the pedigree knows only as a dam, a candidate dam known
  only as a sire, and an animal on both lists (whose pair with itself is a selfing) each give
  an R warning (\code{"sires: warning: candidate sire X is a dam in the pedigree, never a
  sire"}), at most 20 of each kind and one counting the rest; the table is computed as asked.}
\examples{
mate(sample_herd, sires = c("FINN", "DUSTY"), dams = c("ELSA", "GRETA"), best = 1)
}
