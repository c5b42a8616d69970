#!/usr/bin/env bash
# Builds and runs the tests. With no argument: the release build. Otherwise the named
# presets in turn (release, debug, asan, tsan), e.g. scripts/test.sh release asan tsan.
# The tests run on as many processors as the machine has (SFR_TEST_JOBS overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh tests

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then presets=(release); fi

jobs="${SFR_TEST_JOBS:-$(nproc)}"

for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  mkdir -p build
  # The configure output is shown only when the configure fails.
  if ! cmake --preset "$preset" > "build/configure-$preset.log" 2>&1; then
    cat "build/configure-$preset.log"
    exit 1
  fi
  cmake --build --preset "$preset"
  echo "=== $preset: test"
  ctest --preset "$preset" --parallel "$jobs"
done
