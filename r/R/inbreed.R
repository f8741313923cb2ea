# The package's R functions: each turns the pedigree argument into what the compiled part
# reads (a path, or the chosen columns of the data frame), calls it, signals its warnings and
# errors as R conditions, and shapes the result.

# The pedigree argument: a path as it is, or the animal, sire and dam columns of a data frame
# (chosen by `columns`, else by their header words, else the first three) and the further
# columns asked for, which the options then name by their place.
.pedigree <- function(ped, columns, extra = list()) {
  columns <- if (is.null(columns)) "" else paste(columns, collapse = ",")
  if (is.character(ped) && length(ped) == 1L) {
    options <- list(columns = columns)
    for (key in names(extra)) if (!is.null(extra[[key]])) options[[key]] <- as.character(extra[[key]])
    return(list(source = path.expand(ped), options = options))
  }
  if (!is.data.frame(ped)) stop("ped is a data.frame or the path of a pedigree file", call. = FALSE)
  chosen <- .result(r_choose_columns(names(ped), columns))$columns
  options <- list()
  for (key in names(extra)) {
    name <- extra[[key]]
    if (is.null(name)) next
    if (!name %in% names(ped))
      stop(sprintf('column "%s" is not in the data frame (%s)', name, paste(names(ped), collapse = ", ")), call. = FALSE)
    chosen <- c(chosen, match(name, names(ped)))
    options[[key]] <- as.character(length(chosen))
  }
  list(source = lapply(chosen, function(i) .column(ped[[i]])), options = options)
}

# A column as the compiled part reads it: character, integer, factor or double.
.column <- function(x) {
  if (inherits(x, c("Date", "POSIXt"))) return(format(x, "%Y-%m-%d"))
  if (is.logical(x)) return(as.character(x))  # a column of NA alone
  if (is.character(x)) return(enc2utf8(x))
  x
}

# A file for the reader: a path as it is; a named vector or two-column table of known
# inbreeding, or a vector of animals, written to a temporary file.
.file <- function(value, kind) {
  if (is.null(value) || (is.character(value) && length(value) == 1L && kind == "base" && is.null(names(value))))
    return(value)
  path <- tempfile(fileext = ".csv")
  if (kind == "base") {
    table <- if (is.data.frame(value)) value[, 1:2] else data.frame(names(value), unname(value))
    names(table) <- c("animal", "F")
    table$F <- sprintf("%.17g", as.numeric(table$F))
  } else {
    if (length(value) == 1L && file.exists(value)) return(value)
    table <- data.frame(animal = as.character(value))
  }
  utils::write.csv(table, path, row.names = FALSE)
  path
}

# The reading options every function takes: threads, known inbreeding, the codes of unknown
# parents (`unknown` adds to the usual ones, `unknown_only` replaces them) and selfing.
.options <- function(p, threads = NULL, base_inbreeding = NULL, unknown = NULL, unknown_only = NULL,
                     allow_selfing = FALSE) {
  options <- p$options
  if (!is.null(threads)) {
    if (length(threads) != 1L || is.na(threads) || threads < 1) stop("threads is a number of at least 1", call. = FALSE)
    options$threads <- as.integer(threads)
  }
  if (!is.null(unknown)) options$unknown <- as.character(unknown)
  if (!is.null(unknown_only)) options$unknown_only <- as.character(unknown_only)
  if (!isTRUE(allow_selfing) && !isFALSE(allow_selfing)) stop("allow_selfing is TRUE or FALSE", call. = FALSE)
  options$allow_selfing <- allow_selfing
  if (!is.null(base_inbreeding)) options$base_inbreeding <- .file(base_inbreeding, "base")
  options
}

# The warnings of a result as R warnings; a failure as an R error of class
# inbreed_pedigree_error, inbreed_usage_error or inbreed_input_output_error.
.result <- function(result) {
  if (!is.null(result[["error"]])) {
    condition <- structure(class = c(paste0("inbreed_", result[["error"]], "_error"), "inbreed_error", "error", "condition"),
                           list(message = result$message, call = sys.call(-1L)))
    stop(condition)
  }
  for (line in result$warnings) warning(line, call. = FALSE)
  result
}

inbreeding <- function(ped, threads = NULL, base_inbreeding = NULL, columns = NULL, unknown = NULL,
                       unknown_only = NULL, allow_selfing = FALSE) {
  p <- .pedigree(ped, columns)
  result <- .result(r_inbreeding(p$source, .options(p, threads, base_inbreeding, unknown, unknown_only, allow_selfing)))
  stats::setNames(result$F, result$names)
}

ainverse <- function(ped, base_inbreeding = NULL, threads = NULL, columns = NULL, unknown = NULL,
                     unknown_only = NULL, allow_selfing = FALSE) {
  p <- .pedigree(ped, columns)
  result <- .result(r_ainverse(p$source, .options(p, threads, base_inbreeding, unknown, unknown_only, allow_selfing)))
  n <- length(result$names)
  matrix <- new("dsCMatrix", i = result$i, p = result$p, x = result$x, Dim = c(n, n),
                Dimnames = list(result$names, result$names), uplo = "U")
  attr(matrix, "logdet") <- result$logdet
  matrix
}

.relationships <- function(result) {
  data.frame(animal = result$animal, other = result$other, a = result$a, r = result$r, stringsAsFactors = FALSE)
}

relationship <- function(ped, animals = NULL, pairs = NULL, threads = NULL, base_inbreeding = NULL, columns = NULL,
                         unknown = NULL, unknown_only = NULL, allow_selfing = FALSE) {
  if (is.null(animals) == is.null(pairs)) stop("name animals or give pairs, not both or neither", call. = FALSE)
  p <- .pedigree(ped, columns)
  options <- .options(p, threads, base_inbreeding, unknown, unknown_only, allow_selfing)
  if (!is.null(animals)) return(.relationships(.result(r_relationship(p$source, options, as.character(animals)))))
  pairs <- as.data.frame(pairs, stringsAsFactors = FALSE)
  if (ncol(pairs) < 2L) stop("pairs has two columns: the animal and the other", call. = FALSE)
  .relationships(.result(r_pairs(p$source, options, as.character(pairs[[1]]), as.character(pairs[[2]]))))
}

check <- function(ped, limit = 20, born = NULL, sex = NULL, sex_codes = NULL, max_interval = 30,
                  base_inbreeding = NULL, columns = NULL, unknown = NULL, unknown_only = NULL, allow_selfing = FALSE,
                  threads = NULL) {
  p <- .pedigree(ped, columns, list(born = born, sex = sex))
  options <- .options(p, threads, base_inbreeding, unknown, unknown_only, allow_selfing)
  options$limit <- as.numeric(limit)
  if (!is.null(sex_codes)) options$sex_codes <- as.character(sex_codes)
  result <- r_check(p$source, options, as.integer(max_interval))
  if (!is.null(result[["error"]])) .result(result)
  animal <- result$animal
  if (is.list(p$source)) {  # a row that is no animal's own (a duplicate) still names its animal
    unnamed <- is.na(animal) & result$line <= length(p$source[[1]])
    animal[unnamed] <- as.character(p$source[[1]][result$line[unnamed]])
  }
  list(findings = data.frame(line = result$line, animal = animal, severity = result$severity,
                             kind = result$kind, message = result$message, stringsAsFactors = FALSE),
       not_shown = stats::setNames(result$not_shown_count, result$not_shown_kind),
       summary = result$summary, errors = result$errors)
}

pedigree_stats <- function(ped, born = NULL, by = NULL, reference = NULL, sex = NULL, sex_codes = NULL,
                           animals = TRUE, replicates = 1000, seed = 1, partial = NULL, threads = NULL,
                           base_inbreeding = NULL, columns = NULL, unknown = NULL, unknown_only = NULL,
                           allow_selfing = FALSE) {
  if (length(replicates) != 1L || is.na(replicates) || replicates < 1 || replicates > 1e8)
    stop("replicates is a number from 1 to 100000000", call. = FALSE)
  if (length(seed) != 1L || is.na(seed) || seed < 0 || seed != round(seed))
    stop("seed is a whole number of at least 0", call. = FALSE)
  p <- .pedigree(ped, columns, list(born = born, by = by, sex = sex))
  options <- .options(p, threads, base_inbreeding, unknown, unknown_only, allow_selfing)
  if (!is.null(reference)) options$reference <- .file(reference, "reference")
  if (!is.null(sex_codes)) options$sex_codes <- as.character(sex_codes)
  options$animals <- isTRUE(animals)
  options$replicates <- as.integer(replicates)
  options$seed <- as.numeric(seed)
  options$partial <- if (is.null(partial)) NULL else as.character(partial)
  result <- .result(r_stats(p$source, options))
  lapply(result$tables, function(columns) as.data.frame(columns, stringsAsFactors = FALSE, optional = TRUE))
}

mate <- function(ped, sires, dams, best = NULL, threads = NULL, base_inbreeding = NULL, columns = NULL,
                 unknown = NULL, unknown_only = NULL, allow_selfing = FALSE) {
  if (!is.null(best) && best < 1) stop("best is at least 1", call. = FALSE)
  p <- .pedigree(ped, columns)
  result <- .result(r_mate(p$source, .options(p, threads, base_inbreeding, unknown, unknown_only, allow_selfing),
                           as.character(sires), as.character(dams), if (is.null(best)) 0 else as.numeric(best)))
  for (line in result$candidate_warnings) warning(line, call. = FALSE)
  table <- data.frame(sire = result$sire, dam = result$dam, F_offspring = result$F_offspring, stringsAsFactors = FALSE)
  attr(table, "mean_kinship") <- data.frame(sire = result$sires, mean_relationship = result$mean_relationship,
                                            mean_kinship = result$mean_relationship / 2, stringsAsFactors = FALSE)
  table
}
