#!/usr/bin/env bash
# Usage: bench/run.sh BUILD_DIR [benchmark options...]
# Runs every benchmark program in BUILD_DIR/bench, building the big books they
# read first when they are missing (bench/books is not kept in the repository).
# Extra options, such as --benchmark_filter=REGEX, go to every program.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: bench/run.sh BUILD_DIR [benchmark options...]" >&2
  exit 2
fi
build_dir="$(cd "$1" && pwd)"
shift
root="$(cd "$(dirname "$0")/.." && pwd)"

books=(book40m.gbk.txt book40m.utf8.txt book8m.gbk.txt book8m.utf8.txt)
for book in "${books[@]}"; do
  if [ ! -s "$root/bench/books/$book" ]; then
    echo "Building the benchmark books in bench/books"
    (cd "$root" && python3 ../shared/corpus/build_corpus.py bench/books)
    break
  fi
done

shopt -s nullglob
programs=("$build_dir"/bench/*_bench)
if [ ${#programs[@]} -eq 0 ]; then
  echo "no benchmark programs in $build_dir/bench (configure with -DREADER_BUILD_BENCH=ON)" >&2
  exit 1
fi

export QT_QPA_PLATFORM=offscreen
status=0
for program in "${programs[@]}"; do
  echo "== $(basename "$program")"
  "$program" "$@" || status=1
done
exit $status
