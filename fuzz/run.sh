#!/usr/bin/env bash
# Runs every fuzz target (or those named) for SECONDS each, a few at a time,
# starting from its seed corpus. New inputs go to a scratch folder, so the
# corpus in the repository only changes by hand. Fails when any target finds
# a crash, a leak, a hang or a sanitizer report; the input that did it is
# kept under the scratch folder and named in the log.
# FUZZ_SEED fixes libFuzzer's random seed (0, the default, draws one), so a
# short run in CI takes the same path each time.
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
set -euo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
scratch=${FUZZ_SCRATCH:-$build/fuzz-runs}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/bin/fuzz/*_fuzz; do targets+=("$(basename "$f" _fuzz)"); done
fi

run_one() {
  local name=$1 work="$scratch/$1"
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
  if "$build/bin/fuzz/${name}_fuzz" "$work/corpus" "$here/corpus/$name" \
       -max_total_time="$seconds" -seed="${FUZZ_SEED:-0}" -timeout=20 -rss_limit_mb=3072 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1; then
    echo "$name: $(grep -E '^stat::number_of_executed_units' "$work/log" | awk '{print $2}') runs, no findings"
  else
    echo "$name: FAILED, see $work/log" >&2
    tail -n 40 "$work/log" >&2
    return 1
  fi
}
export -f run_one
export build seconds here scratch FUZZ_SEED

# Leaks are real findings here, as in the tests.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$here/../tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
printf '%s\n' "${targets[@]}" | xargs -P "${FUZZ_JOBS:-$(nproc)}" -I{} bash -c 'run_one {}'
