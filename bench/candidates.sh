# The side files the benchmark scripts give `mate` and `relationship --pairs`, made from a
# generated pedigree (animal,sire,dam with a header). Sourced by the scripts, not run.

# The COUNT youngest animals named in COLUMN (2: sires, 3: dams) of PEDIGREE, one a line.
youngest() {  # pedigree, column, count
  tac "$1" | awk -F, -v c="$2" -v n="$3" '$c != "" && $c != "sire" && $c != "dam" && !seen[$c]++ && k++ < n { print $c }'
}

# COUNT pairs of animals drawn at random (seed 1) over the whole of PEDIGREE of ANIMALS lines.
random_pairs() {  # pedigree, animals, count
  tail -n +2 "$1" | cut -d, -f1 | awk -v n="$2" -v count="$3" 'BEGIN { srand(1) } { a[NR] = $0 }
    END { for (i = 0; i < count; ++i) print a[int(rand() * n) + 1] "," a[int(rand() * n) + 1] }'
}
