#!/usr/bin/env bash
# Builds and runs the tests. With no argument: the release build. Otherwise the named
# presets in turn (release, debug, asan, tsan), e.g. scripts/test.sh release asan tsan.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then presets=(release); fi

for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset"
  echo "=== $preset: test"
  ctest --preset "$preset"
done
