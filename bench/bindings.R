# Times the R package against pedigreemm and nadiv on the same pedigrees: inbreed::inbreeding
# vs pedigreemm::inbreeding, inbreed::ainverse vs pedigreemm::getAInv and nadiv::makeAinv, and
# what converting the data frame costs (the same call on the file).
#
#   Rscript bench/bindings.R PEDIGREE.csv...
#
# The pedigrees come from the benchmark's generator (animal,sire,dam, parents first, as the
# peers need). R_LIBS must reach the inbreed package and, for the comparison, pedigreemm and
# nadiv (installed apart, e.g. R CMD INSTALL -l DIR); a peer that is missing is left out.
# Each peer's call runs in an R process of its own under `timeout`, since a call into compiled
# code cannot be stopped from R: one still at work after INBREED_PEER_LIMIT seconds (default
# 300) is written as "over N s", and it may take INBREED_PEER_MEMORY_GB of memory (default 8,
# so that the machine's other jobs keep theirs). The time is that of the call alone, the
# pedigree already read.
peer_calls <- list(
  "pedigreemm::inbreeding" = function(ped) pedigreemm::inbreeding(pedigreemm_pedigree(ped)),
  # As its manual shows: getAInv(pedigree(sire, dam, label)), parents before offspring.
  "pedigreemm::getAInv" = function(ped) pedigreemm::getAInv(pedigreemm_pedigree(ped)),
  # The same product, T' D^-1 T, from pedigreemm's exported parts with a sparse diagonal.
  "pedigreemm: crossprod(T, Diagonal(x = 1 / Dmat) %*% T)" = function(ped) {
    p <- pedigreemm_pedigree(ped)
    T <- methods::as(p, "sparseMatrix")
    Matrix::crossprod(T, Matrix::Diagonal(x = 1 / pedigreemm::Dmat(p)) %*% T)
  },
  # Its defaults: with the log determinant of A (det = TRUE), found by a sparse LU of A-inverse.
  "nadiv::makeAinv" = function(ped) nadiv::makeAinv(nadiv_pedigree(ped))$Ainv,
  # Without it: nadiv's log determinant is then sum(log(dii)), as inbreed's is.
  "nadiv::makeAinv(det = FALSE)" = function(ped) nadiv::makeAinv(nadiv_pedigree(ped), det = FALSE)$Ainv
)
pedigreemm_pedigree <- function(ped) pedigreemm::pedigree(sire = ped$sire, dam = ped$dam, label = ped$animal)
nadiv_pedigree <- function(ped) data.frame(ID = ped$animal, Dam = ped$dam, Sire = ped$sire)  # its column order

suppressMessages(library(inbreed))
read_pedigree <- function(path) utils::read.csv(path, colClasses = "character", na.strings = "")
seconds <- function(expr) {
  gc(FALSE)
  round(unname(system.time(expr)["elapsed"]), 2)
}
row <- function(...) cat("|", paste(..., sep = " | "), "|\n")

arguments <- commandArgs(trailingOnly = TRUE)
if (length(arguments) == 3 && arguments[1] == "--peer") {
  # One peer's call in this process: its time, then how far its result is from inbreed's.
  name <- arguments[2]
  ped <- read_pedigree(arguments[3])
  result <- tryCatch({
    time <- seconds(theirs <- suppressWarnings(peer_calls[[name]](ped)))
    if (is.numeric(theirs) && is.null(dim(theirs))) {
      difference <- max(abs(theirs - inbreeding(ped)))
    } else {
      mine <- ainverse(ped)
      order <- match(ped$animal, rownames(mine))
      difference <- max(abs(theirs - mine[order, order]))
    }
    sprintf("%s (largest difference from inbreed %s)", time, signif(difference, 2))
  }, error = function(e) paste("failed:", conditionMessage(e)))
  cat(result, "\n")
  quit(save = "no")
}

limit <- Sys.getenv("INBREED_PEER_LIMIT", "300")
memory <- as.numeric(Sys.getenv("INBREED_PEER_MEMORY_GB", "8"))
script <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
peers <- c(pedigreemm = requireNamespace("pedigreemm", quietly = TRUE),
           nadiv = requireNamespace("nadiv", quietly = TRUE))
row("animals", "what", "seconds")
row("--:", "---", "--:")
for (path in arguments) {
  ped <- read_pedigree(path)
  n <- format(nrow(ped), big.mark = ",")
  row(n, "inbreed::inbreeding(file)", seconds(inbreeding(path)))
  row(n, "inbreed::inbreeding(data.frame)", seconds(inbreeding(ped)))
  row(n, "inbreed::ainverse(file)", seconds(ainverse(path)))
  row(n, "inbreed::ainverse(data.frame)", seconds(ainverse(ped)))
  for (name in names(peer_calls)) {
    if (!peers[sub("::.*|:.*", "", name)]) next
    command <- paste("ulimit -v", format(memory * 2^20, scientific = FALSE), "&& exec timeout", limit,
                     shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script), "--peer", shQuote(name),
                     shQuote(path))
    out <- suppressWarnings(system2("sh", c("-c", shQuote(command)), stdout = TRUE, stderr = FALSE))
    status <- attr(out, "status")
    result <- if (!is.null(status) && status == 124) paste("over", limit, "s")
              else if (length(out) == 0) paste("failed with status", status)
              else trimws(out[length(out)])
    row(n, paste0("`", name, "`"), result)
  }
}
