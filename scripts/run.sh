#!/usr/bin/env bash
# Builds the release configuration and runs the main job: the soundfield program's demo, which
# writes its WAV files and decoder pictures into the folder given (default build/demo) and
# prints where each input ended up. Installs and builds only what the program needs: no tests
# (scripts/test.sh configures them back in).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh program
cmake --preset release -DSFR_BUILD_TESTS=OFF > /dev/null
cmake --build --preset release
./build/release/bin/soundfield demo "${1:-build/demo}"
