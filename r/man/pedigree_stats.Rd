\name{pedigree_stats}
\alias{pedigree_stats}
\title{Inbreeding, effective size, kinship and gene origin by cohort}
\description{The tables of \command{inbreed stats}, with its column names and its numbers: by
  cohort the mean F, mean equivalent complete generations, the individual increase in
  inbreeding and the realized effective population size from it, pedigree completeness, the
  sires and dams used and the effective size from the increase in coancestry; for a reference
  population the effective numbers of founders and ancestors, its mean coancestry and the
  founder genome equivalents; the coancestry within and between cohorts; each animal's mean
  kinship with the reference population; with birth years the generation intervals and the
  rate of inbreeding; and each animal's figures, with its ancestral and partial inbreeding.}
\usage{pedigree_stats(ped, born = NULL, by = NULL, reference = NULL, sex = NULL, sex_codes = NULL,
               animals = TRUE, replicates = 1000, seed = 1, partial = NULL, threads = NULL,
               base_inbreeding = NULL, columns = NULL, unknown = NULL, unknown_only = NULL,
               allow_selfing = FALSE)}
\arguments{
  \item{ped}{a data frame or a file path; see \code{\link{inbreed-package}}.}
  \item{born}{the birth-year column (a year or a date), by name.}
  \item{by}{the cohort column (herd, year), by name; by default the birth year of \code{born},
    without either one cohort \code{"all"}.}
  \item{reference}{the reference population: a vector of animals or a file of them (default:
    the last cohort).}
  \item{sex, sex_codes}{the sex column, by name, and its codes as for \code{\link{check}}: with
    \code{born}, the generation intervals are also given on the four pathways sire to son,
    sire to daughter, dam to son and dam to daughter.}
  \item{animals}{whether to compute the table \code{animals} (the command's \option{--animals}
    file); its gene drop costs about \code{replicates} passes over the pedigree.}
  \item{replicates, seed}{the replicates of the gene drop that splits each animal's F into
    Kalinowski's new and ancestral parts, and the seed of its draws: the same seed gives the
    same figures on any number of threads.}
  \item{partial}{founders (animals without a known parent) whose part of each animal's F is
    wanted: a column \code{F_partial_NAME} of \code{animals} for each.}
  \item{threads, base_inbreeding, columns, unknown, unknown_only, allow_selfing}{as for
    \code{\link{inbreeding}}.}
}
\value{A list of data frames, each the file of \command{inbreed stats} of the same name, with
  its columns and rows:
  \item{cohorts}{\code{cohort}, \code{animals}, \code{mean_F}, \code{mean_equivalent_generations},
    \code{mean_delta_F}, \code{delta_F_animals}, \code{Ne}, \code{Ne_standard_error},
    \code{completeness_1} to \code{completeness_5}, \code{sires}, \code{dams},
    \code{mean_delta_C}, \code{delta_C_pairs}, \code{Ne_coancestry},
    \code{Ne_coancestry_standard_error}.}
  \item{reference}{the command's origin table: \code{reference}, \code{reference_animals},
    \code{founders}, \code{fe}, \code{ancestors}, \code{fa}, \code{genes_explained},
    \code{fa_complete} (logical), \code{mean_coancestry}, \code{fg}.}
  \item{coancestry}{\code{cohort}, \code{other_cohort}, \code{mean_coancestry}, each pair once.}
  \item{mean_kinship}{\code{animal}, \code{mean_kinship}, lowest first.}
  \item{generation_intervals}{with \code{born}: \code{cohort}, \code{pathway}, \code{pairs},
    \code{interval}, \code{standard_deviation}, by cohort and for \code{"all"}.}
  \item{inbreeding_rate}{with \code{born}: \code{animals}, \code{delta_F_per_year},
    \code{generation_interval}, \code{delta_F_per_generation}, \code{Ne}, each with its
    standard error.}
  \item{animals}{with \code{animals = TRUE}: \code{animal}, \code{F},
    \code{maximum_generations}, \code{complete_generations}, \code{equivalent_generations},
    \code{delta_F}, \code{completeness_1} to \code{completeness_5}, \code{F_ballou},
    \code{F_new}, \code{F_a_kalinowski}, \code{F_new_standard_error},
    \code{F_a_kalinowski_standard_error}, then \code{F_partial_NAME} for each founder of
    \code{partial}; the animals with a row in row order, then the parents without one.}
  Undefined figures are \code{NA}, an unbounded Ne \code{Inf}. The README's section on
  diversity tells how each figure is computed and read, with its reference.}
\examples{
stats <- pedigree_stats(sample_herd, replicates = 200)
stats$reference
head(stats$mean_kinship)
stats$animals[stats$animals$F > 0, c("animal", "F", "F_ballou", "F_new", "F_a_kalinowski")]
}
