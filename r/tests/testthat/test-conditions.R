# Errors are R errors naming the animals and rows, warnings are R warnings, and an interrupt
# stops a long calculation and leaves R usable.

test_that("a duplicate or a loop is an R error naming the animals and rows", {
  duplicate <- data.frame(id = c("A", "B", "A"), sire = c(NA, "A", NA), dam = c(NA, NA, NA))
  expect_error(inbreeding(duplicate), "row 3: error: animal A appears again; its first row is 1",
               class = "inbreed_pedigree_error")
  loop <- data.frame(id = c("X", "Y", "Z"), sire = c("Z", "X", "Y"), dam = c(0, 0, 0))
  expect_error(ainverse(loop), "row 1: error: X is its own ancestor: Z \\(row 3\\) is sire of X", class = "inbreed_pedigree_error")
  found <- check(loop)
  expect_true(found$errors)
  expect_true("loop" %in% found$findings$kind)
})

test_that("a warning is an R warning and the result still comes", {
  ped <- data.frame(animal = c("A", "B"), sire = c(NA, "S"), dam = c(NA, "A"))
  expect_warning(f <- inbreeding(ped), "sire S of B has no line of its own")
  expect_identical(f, c(A = 0, B = 0))
})

test_that("bad requests are refused with the batch reader's message", {
  ped <- data.frame(animal = "A", sire = NA, dam = NA)
  expect_error(relationship(ped, "Q"), "animal Q is not in", class = "inbreed_usage_error")
  expect_error(inbreeding(ped, columns = c("animal", "father", "dam")), 'column "father" is not in the header',
               class = "inbreed_usage_error")
  two_sires <- data.frame(id = "A", sire = NA, "Sire ID" = NA, dam = NA, check.names = FALSE)
  expect_error(inbreeding(two_sires), "names the sire in two columns")
  expect_identical(inbreeding(data.frame(calf = c("D", "C"), mother = c(NA, "D"), father = c(NA, NA))),
                   c(D = 0, C = 0))
  expect_identical(suppressWarnings(inbreeding(ped, unknown = "*")), c(A = 0))
})

test_that("unknown adds codes of unknown parents, unknown_only replaces them", {
  # 0 and X are the sire and dam of A and B, whose offspring C is inbred through both when
  # both are animals, through one when the other is unknown, and not at all when neither is.
  ped <- data.frame(animal = c("A", "B", "C"), sire = c("0", "0", "A"), dam = c("X", "X", "B"))
  cases <- list(list(args = list(), F = 0.125, animals = 4L),
                list(args = list(unknown_only = "NA"), F = 0.25, animals = 5L),
                list(args = list(unknown = "X"), F = 0, animals = 3L),
                list(args = list(unknown_only = c("X", "-9")), F = 0.125, animals = 4L))
  for (case in cases) {
    f <- suppressWarnings(do.call(inbreeding, c(list(ped), case$args)))
    expect_identical(f[["C"]], case$F, info = deparse(case$args))
    A <- suppressWarnings(do.call(ainverse, c(list(ped), case$args)))
    expect_identical(nrow(A), case$animals, info = deparse(case$args))
  }
  # The codes also hold for a file, and for the other functions.
  path <- tempfile(fileext = ".csv")
  utils::write.csv(ped, path, row.names = FALSE)
  expect_identical(suppressWarnings(inbreeding(path, unknown_only = "NA"))[["C"]], 0.25)
  rel <- suppressWarnings(relationship(ped, "0", unknown_only = "NA"))
  expect_identical(rel$a[rel$other == "C"], 0.5)
})

test_that("selfing is an error unless allow_selfing", {
  ped <- data.frame(animal = c("P", "S"), sire = c(NA, "P"), dam = c(NA, "P"))
  expect_error(inbreeding(ped), "row 2", class = "inbreed_pedigree_error")
  expect_warning(f <- inbreeding(ped, allow_selfing = TRUE), "P is dam of S and is also used as a sire")
  expect_identical(f, c(P = 0, S = 0.5))
  expect_true(check(ped)$errors)
  expect_false(check(ped, allow_selfing = TRUE)$errors)
})

test_that("mate warns of candidates in the wrong list, at most the batch limit of each kind", {
  # 25 dams each with one offspring by sire S: every dam is also named as a candidate sire.
  dams <- sprintf("D%02d", 1:25)
  ped <- data.frame(animal = c("S", dams, paste0("O", 1:25)), sire = c(rep(NA, 26), rep("S", 25)),
                    dam = c(rep(NA, 26), dams))
  warned <- character()
  table <- withCallingHandlers(mate(ped, c("S", dams), c("D01", "S")),
                               warning = function(w) {
                                 warned <<- c(warned, conditionMessage(w))
                                 invokeRestart("muffleWarning")
                               })
  expect_identical(nrow(table), 52L)
  expect_identical(sum(grepl("^sires: warning: candidate sire D[0-9]+ is a dam in the pedigree, never a sire$", warned)),
                   20L)
  expect_true("sires: 5 more candidate sires that are dams not shown" %in% warned)
  expect_true("dams: warning: candidate dam S is a sire in the pedigree, never a dam" %in% warned)
  expect_true(any(grepl("D01 is a candidate sire and a candidate dam", warned)))
})

test_that("threads is a number of at least 1", {
  ped <- data.frame(animal = "A", sire = NA, dam = NA)
  expect_error(inbreeding(ped, threads = 0), "threads is a number of at least 1")
  expect_identical(check(ped, threads = 2)$errors, FALSE)
})

test_that("A-inverse times A is the identity on a 300-animal pedigree", {
  ped <- random_pedigree(300)
  A <- tabular(ped$animal, ped$sire, ped$dam)
  Ainv <- ainverse(ped)
  Ainv <- Ainv[rownames(A), colnames(A)]
  expect_lt(max(abs(as.matrix(Ainv %*% A) - diag(300))), 1e-9)
  expect_lt(max(abs(as.matrix(Ainv %*% Matrix::solve(Ainv)) - diag(300))), 1e-9)
  expect_equal(attr(ainverse(ped), "logdet"), as.numeric(determinant(A)$modulus), tolerance = 1e-9)
})

test_that("an interrupt stops a long calculation within a second and R goes on", {
  # One thread, many sires with few offspring each: several seconds of work in a release build.
  set.seed(1)
  n <- 1e6; generations <- 20; size <- n / generations
  sire <- dam <- integer(n)
  for (g in seq_len(generations - 1)) {
    pool <- (max(0, g - 2) * size + 1):(g * size)
    used <- sample(pool[pool %% 2 == 1], size / 20)
    rows <- g * size + seq_len(size)
    sire[rows] <- used[sample.int(length(used), size, replace = TRUE)]
    dam[rows] <- sample(pool[pool %% 2 == 0], size, replace = TRUE)
  }
  big <- data.frame(animal = seq_len(n), sire = sire, dam = dam)
  sent <- tempfile()
  system(sprintf("sh -c 'sleep 1.5; date +%%s.%%N > %s; kill -INT %d' &", sent, Sys.getpid()))
  result <- tryCatch(inbreeding(big, threads = 1), interrupt = function(e) "interrupted")
  back <- as.numeric(Sys.time())
  # Had the work ended first, the signal is still to come: it must not stop the next test.
  while (!file.exists(sent) || length(readLines(sent)) == 0) tryCatch(Sys.sleep(0.05), interrupt = function(e) NULL)
  expect_identical(result, "interrupted")
  expect_lt(back - as.numeric(readLines(sent)), 1)
  expect_identical(inbreeding(big[1:3, ]), c("1" = 0, "2" = 0, "3" = 0))
})
