# Times pedigreemm's inbreeding on one pedigree file as its users run it: the CSV read into a
# `pedigree` object first, then the call. Prints one line: the seconds of the reading and the
# seconds of the call alone.
#
#   Rscript bench/pedigreemm-inbreeding.R PEDIGREE.csv LIBRARY_FOLDER
#
# The pedigree must list parents before their offspring (pedigreemm requires it); unknown
# parents are empty fields.
arguments <- commandArgs(TRUE)
suppressPackageStartupMessages(library(pedigreemm, lib.loc = arguments[2]))
start <- proc.time()[["elapsed"]]
lines <- read.csv(arguments[1], colClasses = "character", na.strings = c("", "0", "NA"))
ped <- pedigree(sire = lines[[2]], dam = lines[[3]], label = lines[[1]])
read <- proc.time()[["elapsed"]] - start
start <- proc.time()[["elapsed"]]
F <- inbreeding(ped)
call <- proc.time()[["elapsed"]] - start
cat(sprintf("%.3f %.3f\n", read, call))
