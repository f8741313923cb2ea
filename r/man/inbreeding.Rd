\name{inbreeding}
\alias{inbreeding}
\title{Inbreeding coefficients}
\description{Every animal's inbreeding coefficient F, computed in double precision on several
  threads, as the batch command \command{inbreed inbreeding} computes it.}
\usage{inbreeding(ped, threads = NULL, base_inbreeding = NULL, columns = NULL, unknown = NULL,
           unknown_only = NULL, allow_selfing = FALSE)}
\arguments{
  \item{ped}{a data frame or a file path; see \code{\link{inbreed-package}}.}
  \item{threads}{threads that compute (default: every core); the result is the same for any
    number.}
  \item{base_inbreeding}{known inbreeding of animals with an unknown parent: a named numeric
    vector, a data frame of animal and F, or a file of \code{animal,F} lines.}
  \item{columns}{the animal, sire and dam columns, by name or number.}
  \item{unknown}{further codes that stand for an unknown parent, besides \code{NA}, \code{""},
    \code{"0"}, \code{"NA"} and \code{"."}.}
  \item{unknown_only}{the codes alone that stand for an unknown parent besides \code{NA} and
    \code{""}, replacing \code{"0"}, \code{"NA"} and \code{"."}: for a pedigree where \code{0}
    (or \code{NA}, or \code{.}) is an animal, e.g. \code{unknown_only = "NA"}.}
  \item{allow_selfing}{whether an animal may have one parent as sire and dam (selfing, in
    plants and hermaphrodites); else that is an error, since it is almost always a code for
    unknown.}
}
\value{A numeric vector named by animal, in the order of the rows of \code{ped} (of the lines
  of the file); parents without a row of their own are not listed.}
\examples{
F <- inbreeding(sample_herd)
F[c("ELSA", "HUGO", "IRIS")]
inbreeding(sample_herd, base_inbreeding = c(BARON = 0.25))["ELSA"]
# Where 0 is an animal's name, only NA and "" are unknown parents:
herd <- data.frame(animal = c("A", "B", "C"), sire = c("0", "0", "A"), dam = c(NA, NA, "B"))
suppressWarnings(inbreeding(herd, unknown_only = character()))
}
