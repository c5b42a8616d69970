#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each for a bounded time, starting from its committed seed corpus in Fuzz/Corpus/<target>.
#   scripts/fuzz.sh            every target for 60 seconds
#   scripts/fuzz.sh 3600       every target for an hour
#   scripts/fuzz.sh 600 packetload modulecalls
# A target with a dictionary in Fuzz/Dictionaries/<target>.dict runs with it. New interesting
# inputs are kept in build/fuzz/corpus/<target>; a crash leaves its input in
# build/fuzz/artifacts and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
scripts/install-deps.sh fuzz
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in Fuzz/Corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

# Leaks of third-party libraries on their error paths, documented in the file.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
mkdir -p build/fuzz/artifacts
status=0
for target in "${targets[@]}"; do
  work="build/fuzz/corpus/$target"
  mkdir -p "$work"
  # A target's dictionary, when it has one, in Fuzz/Dictionaries/<target>.dict.
  dictionary=()
  if [ -f "Fuzz/Dictionaries/$target.dict" ]; then dictionary=(-dict="Fuzz/Dictionaries/$target.dict"); fi
  echo "=== fuzz-$target for ${seconds}s (seeds: $(ls "Fuzz/Corpus/$target" | wc -l))"
  if ! ./build/fuzz/bin/fuzz-"$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 "${dictionary[@]}" \
      -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/"$target"- \
      "$work" "Fuzz/Corpus/$target" 2> "build/fuzz/$target.log"; then
    status=1
    tail -n 60 "build/fuzz/$target.log"
  fi
  grep -E "^stat::number_of_executed_units|^Done" "build/fuzz/$target.log" || true
  echo "corpus: $(ls "$work" | wc -l) inputs"
done
exit $status
