#!/usr/bin/env bash
# Runs the fuzz targets, each for as long as asked, from its seed corpus in fuzz/corpus/.
#   scripts/fuzz.sh [--runs N | --seconds S] [target...]
# Without targets: every target built. Builds them with clang first (the fuzz preset,
# build-fuzz/). What the
# fuzzer finds new goes to a scratch corpus under build-fuzz/, not into the repository; a
# failing input is saved there as crash-* and the script fails.
# Prints one line per target: runs, executions per second, coverage (edges), corpus size.
set -uo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZQV_ROOT"

limit=(-runs=2000)
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) limit=(-runs="$2"); shift 2 ;;
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

zqv_install_packages clang libclang-rt-14-dev || { echo "package installation failed"; exit 1; }
dir=build-fuzz   # the fuzz preset of CMakePresets.json
zqv_build fuzz >/dev/null || { echo "fuzz build failed"; exit 1; }
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$dir"/fuzz/fuzz_*; do targets+=("${program##*/fuzz_}"); done
fi

status=0
for target in "${targets[@]}"; do
  scratch="$dir/corpus/$target"
  mkdir -p "$scratch" "$dir/artifacts"
  options=()
  # The profile library keeps every file it parsed in a cache for reuse, which the leak check
  # after each input would take for a leak.
  [ "$target" = profile ] && options+=(-detect_leaks=0)
  log="$dir/fuzz-$target.log"
  start=$(date +%s%N)
  "$dir/fuzz/fuzz_$target" "${limit[@]}" "${options[@]}" -timeout=10 -max_len=4096 \
    -artifact_prefix="$dir/artifacts/$target-" "$scratch" "fuzz/corpus/$target" >"$log" 2>&1
  result=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 + 1 ))
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  runs=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$last")
  coverage=$(grep -oE 'cov: [0-9]+' <<<"$last" | cut -d' ' -f2)
  corpus=$(grep -oE 'corp: [0-9]+' <<<"$last" | cut -d' ' -f2)
  printf 'fuzz %-9s runs %8s  %6s execs/s  coverage %5s edges  corpus %5s  %4d.%01d s\n' \
    "$target" "${runs:-0}" "$(( ${runs:-0} * 1000 / ms ))" "${coverage:-?}" "${corpus:-?}" \
    $((ms / 1000)) $((ms % 1000 / 100))
  if [ $result -ne 0 ]; then
    echo "fuzz $target FAILED (exit $result); see $log"
    grep -E 'ERROR|violated|runtime error|SUMMARY' "$log" | head -5
    status=1
  fi
done
exit $status
