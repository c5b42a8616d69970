#!/usr/bin/env bash
# Installs the Debian packages a job needs, when missing:
#   scripts/install-deps.sh program   the libraries, the soundfield program and its demo (run.sh)
#   scripts/install-deps.sh tests     and the tests (test.sh)
#   scripts/install-deps.sh bench     and the benchmarks (bench.sh)
#   scripts/install-deps.sh fuzz      and the fuzz targets (fuzz.sh)
# Several groups may be given; with none, every group.
set -euo pipefail

program=(
  cmake ninja-build g++ pkgconf
  libsndfile1-dev libcli11-dev libcairo2-dev libspatialaudio-dev
  libmysofa-dev libeigen3-dev libkissfft-dev libqhull-dev
  nlohmann-json3-dev libebur128-dev libambix-dev
  jackd2 libjack-jackd2-dev liblo-dev
)
# ambdec for its decoder presets, read by the tests as data (the program itself is never run).
tests=(libgtest-dev libgmock-dev sox libambix-utils valgrind binutils ambdec)
# libavutil's FFT is a peer in the benchmarks only; it pulls in video drivers.
bench=(libbenchmark-dev libavutil-dev)
fuzz=(clang libclang-rt-14-dev)

groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then groups=(program tests bench fuzz); fi

packages=("${program[@]}")
for group in "${groups[@]}"; do
  case "$group" in
    program) ;;
    tests) packages+=("${tests[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    *) echo "install-deps.sh: unknown group '$group' (program, tests, bench, fuzz)" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -qq
  # jackd2 asks whether to allow real-time priority for its users: no question, the answer no
  # (the tests' servers run on the dummy back-end).
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo_cmd debconf-set-selections
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
