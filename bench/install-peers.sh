#!/usr/bin/env bash
# Installs the R package pedigreemm into a folder of its own, so that bench/grid.sh can time its
# inbreeding beside inbreed's on the same pedigrees (PEER_LIB=DIR bench/grid.sh ...).
#
#   bench/install-peers.sh DIR [SOURCE]
#
# This script fetches nothing. SOURCE is the package's source, fetched beforehand by the
# developer: a git mirror of the CRAN package (the default, /work/.mirror/cran+pedigreemm/repo,
# is where the project's search tool puts `fetch github:cran/pedigreemm`), or a source tarball
# (pedigreemm_0.3-5.tar.gz from a CRAN mirror). Since installing a package compiles and runs its
# code, the source must be the one expected: a mirror must hold the commit of version 0.3-5
# (PEDIGREEMM_COMMIT names another), a tarball must match PEDIGREEMM_SHA256, which the developer
# gives after checking it (the script prints the tarball's checksum when it is not given).
# The package's R dependencies (lme4, Matrix), the compilers and `time` (with which the grid
# measures R's memory) come from Debian, installed with apt-get when run as root, otherwise
# named in the one command to run.
set -euo pipefail
dir=${1:?usage: bench/install-peers.sh DIR [SOURCE]}
source=${2:-/work/.mirror/cran+pedigreemm/repo}
commit=${PEDIGREEMM_COMMIT:-c5f4e001fa777d3704f7eaab575b32fac3a06f47}

packages=(r-base-core r-base-dev r-cran-lme4 r-cran-matrix time)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f '${Status}' "$package" 2> /dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  else
    echo "install-peers: missing Debian packages; run: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$source" ]; then
  # A bare mirror or a checkout: the tree of the expected commit, nothing else from it.
  git_dir=$source
  [ -d "$source/.git" ] && git_dir=$source/.git
  if ! git --git-dir="$git_dir" cat-file -e "$commit^{commit}" 2> /dev/null; then
    echo "install-peers: $source does not hold commit $commit (0.3-5 unless PEDIGREEMM_COMMIT names another)" >&2
    exit 1
  fi
  git --git-dir="$git_dir" archive --prefix=pedigreemm/ "$commit" | tar -x -C "$work"
  echo "install-peers: pedigreemm from $source at $commit"
elif [ -f "$source" ]; then
  sum=$(sha256sum "$source" | cut -d' ' -f1)
  if [ "${PEDIGREEMM_SHA256:-}" != "$sum" ]; then
    echo "install-peers: $source has SHA-256 $sum; compare it with the checksum its source publishes," >&2
    echo "then run again with PEDIGREEMM_SHA256=$sum" >&2
    exit 1
  fi
  tar -x -z -f "$source" -C "$work"
  echo "install-peers: pedigreemm from $source (SHA-256 $sum)"
else
  echo "install-peers: no source at $source (see the comment atop this script)" >&2
  exit 1
fi
[ -f "$work/pedigreemm/DESCRIPTION" ] && grep -q '^Package: pedigreemm$' "$work/pedigreemm/DESCRIPTION" || {
  echo "install-peers: $source is not the source of pedigreemm" >&2
  exit 1
}

mkdir -p "$dir"
R CMD INSTALL -l "$dir" "$work/pedigreemm"
Rscript -e 'suppressPackageStartupMessages(library(pedigreemm, lib.loc = commandArgs(TRUE)[1]))
            cat("install-peers: pedigreemm", format(packageVersion("pedigreemm", lib.loc = commandArgs(TRUE)[1])),
                "loads from", commandArgs(TRUE)[1], "\n")' "$dir"
