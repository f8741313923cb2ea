# Every function gives the batch command's numbers to the last digit on the same pedigree,
# whatever form the pedigree takes in R: numbers as names, factors, NA, 0 and "" parents,
# parents without a row, rows out of order.

forms <- function() {
  path <- fixture("mixed.csv")
  text <- utils::read.csv(path, colClasses = "character", na.strings = character())
  list(path = path,
       text = text,
       numbers = utils::read.csv(path),  # integer ids, NA for empty and "NA" parents
       factors = as.data.frame(lapply(text, factor)),
       shuffled = text[rev(seq_len(nrow(text))), ])
}

test_that("inbreeding is the batch command's F, named by animal in the order of the rows", {
  expected <- batch_csv("inbreeding", fixture("mixed.csv"), "--digits", "17")
  for (form in names(forms())) {
    ped <- forms()[[form]]
    f <- suppressWarnings(inbreeding(ped))
    if (form == "shuffled") f <- f[expected$animal]
    expect_identical(names(f), expected$animal, info = form)
    expect_identical(digits17(unname(f)), expected$F, info = form)
  }
})

test_that("ainverse is the batch command's A-inverse as a symmetric sparse matrix", {
  # Rows out of order number the animals otherwise, so that form is compared with the batch
  # command on the same rows written by R.
  shuffled <- tempfile(fileext = ".csv")
  utils::write.csv(forms()$shuffled, shuffled, row.names = FALSE)
  for (form in c("path", "factors", "numbers", "shuffled")) {
    out <- tempfile()
    logdet <- batch("ainverse", if (form == "shuffled") shuffled else fixture("mixed.csv"), "--names", "--digits",
                    "17", "--log-determinant", "-o", out)
    triplets <- utils::read.table(out, colClasses = c("character", "character", "numeric"))
    A <- suppressWarnings(ainverse(forms()[[form]]))
    expect_s4_class(A, "dsCMatrix")
    expect_identical(Matrix::nnzero(Matrix::triu(A)), nrow(triplets), info = form)
    expect_identical(as.numeric(A[cbind(match(triplets$V1, rownames(A)), match(triplets$V2, colnames(A)))]),
                     triplets$V3, info = form)
    expect_identical(attr(A, "logdet"), as.numeric(sub("log determinant of A: ", "", logdet)), info = form)
  }
})

test_that("relationship rows and pairs are the batch command's", {
  rows <- batch_csv("relationship", fixture("mixed.csv"), "1039", "9002", "--digits", "17")
  got <- suppressWarnings(relationship(forms()$factors, c("1039", "9002")))
  expect_identical(got$animal, rows$animal)
  expect_identical(got$other, rows$other)
  expect_identical(digits17(got$a), rows$a)
  expect_identical(digits17(got$r), rows$r)

  pairs <- tempfile()
  writeLines(c("1039,1040", "1001,1039", "9001,9002"), pairs)
  expected <- batch_csv("relationship", fixture("mixed.csv"), "--pairs", pairs, "--digits", "17")
  got <- suppressWarnings(relationship(forms()$numbers, pairs = utils::read.csv(pairs, header = FALSE)))
  expect_identical(digits17(got$a), expected$a)
  expect_identical(digits17(got$r), expected$r)
})

# The batch command's tables of `stats` as read.csv reads them, every field as text, by the
# names pedigree_stats gives them.
batch_stats <- function(path) {
  out <- tempfile(fileext = ".csv")
  animals <- tempfile(fileext = ".csv")
  kinship <- tempfile(fileext = ".csv")
  batch("stats", path, "--born", "born", "--by", "herd", "--sex", "sex", "--animals", animals, "--mean-kinship",
        kinship, "--partial", "1001,1005", "--replicates", "300", "--seed", "7", "--digits", "17", "-o", out)
  beside <- function(suffix) sub("[.]csv$", paste0("-", suffix, ".csv"), out)
  files <- list(cohorts = out, reference = beside("origin"), coancestry = beside("coancestry"),
                mean_kinship = kinship, generation_intervals = beside("generation-intervals"),
                inbreeding_rate = beside("inbreeding-rate"), animals = animals)
  lapply(files, utils::read.csv, colClasses = "character", na.strings = character(), check.names = FALSE)
}

# A column of pedigree_stats as the command writes it with --digits 17.
as_written <- function(x, written) {
  if (is.logical(x)) return(ifelse(x, "yes", "no"))
  if (!is.numeric(x)) return(as.character(x))
  whole <- grepl("^[0-9]+$", written) & !is.na(x) & x == round(x)
  ifelse(whole, sprintf("%.0f", x), ifelse(is.na(x), "", ifelse(is.infinite(x), "inf", digits17(x))))
}

test_that("pedigree_stats gives every table of the batch command", {
  # The fixture with a sex column, for the four pathways of the generation intervals; the
  # command reads the same rows as each form, the shuffled form from a file of its own, since
  # the row order decides the animals sampled for coancestry and the gene drop's draws.
  ped <- forms()$text
  ped$sex <- ifelse(ped$id %in% ped$sire, "M", ifelse(ped$id %in% ped$dam, "F", ""))
  path <- tempfile(fileext = ".csv")
  shuffled <- tempfile(fileext = ".csv")
  utils::write.csv(ped, path, row.names = FALSE)
  utils::write.csv(ped[rev(seq_len(nrow(ped))), ], shuffled, row.names = FALSE)
  text <- utils::read.csv(path, colClasses = "character", na.strings = character())
  given <- list(path = path, numbers = utils::read.csv(path), factors = as.data.frame(lapply(text, factor)),
                shuffled = utils::read.csv(shuffled, colClasses = "character", na.strings = character()))
  expected <- list(plain = batch_stats(path), shuffled = batch_stats(shuffled))
  for (form in names(given)) {
    want <- expected[[if (form == "shuffled") "shuffled" else "plain"]]
    got <- suppressWarnings(pedigree_stats(given[[form]], born = "born", by = "herd", sex = "sex",
                                           partial = c("1001", "1005"), replicates = 300, seed = 7, threads = 2))
    expect_identical(names(got), names(want), info = form)
    for (table in names(want)) {
      expect_identical(names(got[[table]]), names(want[[table]]), info = paste(form, table))
      for (column in names(want[[table]]))
        expect_identical(as_written(got[[table]][[column]], want[[table]][[column]]), want[[table]][[column]],
                         info = paste(form, table, column))
    }
  }
  expect_true(all(c("sire_son", "dam_daughter") %in% expected$plain$generation_intervals$pathway))
  expect_gt(sum(as.numeric(expected$plain$animals$F_new)), 0)
})

test_that("pedigree_stats without the animals' table leaves out that table and its gene drop", {
  got <- suppressWarnings(pedigree_stats(forms()$text, by = "herd", animals = FALSE))
  expect_identical(names(got), c("cohorts", "reference", "coancestry", "mean_kinship"))
  expect_identical(got$cohorts$cohort, c("herdA", "herdB", "unknown"))  # parents without a row: no herd
})

test_that("mate gives the batch command's best sires for each dam", {
  sires <- tempfile(); dams <- tempfile()
  writeLines(c("1039", "1031", "1024"), sires)
  writeLines(c("1040", "1037", "1033", "1030"), dams)
  expected <- batch_csv("mate", fixture("mixed.csv"), "--sires", sires, "--dams", dams, "--best", "2",
                        "--digits", "17")
  got <- suppressWarnings(mate(forms()$text, readLines(sires), readLines(dams), best = 2))
  expect_identical(got$sire, expected$sire)
  expect_identical(got$dam, expected$dam)
  expect_identical(digits17(got$F_offspring), expected$F_offspring)
})

test_that("check lists the batch command's findings and summary", {
  expected <- batch("check", fixture("mixed.csv"), "--limit", "0")
  got <- check(fixture("mixed.csv"), limit = 0)
  expect_identical(paste("summary:", got$summary), expected[length(expected)])
  shown <- sprintf("%s, line %d: %s: %s", fixture("mixed.csv"), got$findings$line, got$findings$severity,
                   got$findings$message)
  expect_identical(shown, expected[grepl(", line [0-9]+: ", expected)])
  expect_false(got$errors)
})
