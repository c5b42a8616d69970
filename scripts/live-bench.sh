#!/usr/bin/env bash
# The live benchmark: soundfield play inside a real JACK process callback, on JACK's dummy
# back-end at 48 kHz and 64-frame periods, server and client on one core, for each case:
#   order5-binaural, order5-7.1.4: a 2-second order-5 noise file, looped;
#   scene64-binaural: 64 moving sources (2-second noise files) mixed at order 3, to binaural.
# While each case plays, a head tracker on another core sends /ypr 100 times a second (a slow
# sweep, so that turns are part of the load). Prints a markdown table: callbacks, xruns,
# underruns, the callback's load as % of the period (median, 99th, 99.9th percentile, maximum)
# and the longest a head turn waited from its datagram to the period that played it, against the
# goals (0 xruns, 99.9th percentile ≤ 25 %, maximum ≤ 50 %, every turn within two periods).
#
#   scripts/live-bench.sh [SECONDS_PER_CASE] [CORE] [CASE,...]
#
# Defaults: 600 s, the last core this shell may run on, every case. Each case's summary is kept
# as JSON in build/live-bench/, and the table covers every case found there. The program is
# built in SFR_LIVE_BUILD_DIR (default build/live-bench/build, so that other builds do not
# replace it while it plays). Needs jackd (jackd2), sox and python3 (the tracker, the scene,
# the table).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
core=${2:-$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')}
cases=${3:-order5-binaural,order5-7.1.4,scene64-binaural}
tracker_core=$(taskset -cp $$ | sed 's/.*: //; s/[,-].*//')
if [ "$tracker_core" = "$core" ]; then tracker_core=0; fi

scripts/install-deps.sh program tests
out=build/live-bench
build_dir=${SFR_LIVE_BUILD_DIR:-$out/build}
cmake --preset release -B "$build_dir" > /dev/null
cmake --build "$build_dir" --target soundfield > /dev/null
soundfield=$PWD/$build_dir/bin/soundfield
mkdir -p "$out"
# Files short enough (2 s, looped) to stay in the page cache: the disk thread is not what is
# measured.
[ -f "$out/order5.wav" ] || sox -n -r 48000 -c 36 -b 32 -e floating-point "$out/order5.wav" synth 2 whitenoise vol 0.1
# 64 sources on circles at several heights and speeds, each its own noise.
if [ ! -f "$out/scene64.json" ]; then
  for i in $(seq 0 63); do
    [ -f "$out/source$i.wav" ] || sox -n -r 48000 -c 1 -b 32 -e floating-point "$out/source$i.wav" synth 2 whitenoise vol 0.02
  done
  python3 - "$out/scene64.json" << 'PY'
import json, sys
sources = []
for i in range(64):
    start = (i * 360.0 / 64) % 360.0
    turn = 90.0 + 30.0 * (i % 5)
    sources.append({"file": f"source{i}.wav", "gain": -6.0, "spread": 10.0 * (i % 4),
                    "path": [{"time": 0.0, "azimuth": start, "elevation": -20.0 + 10.0 * (i % 5), "distance": 1.0 + i % 7},
                             {"time": 2.0, "azimuth": start + turn, "elevation": 20.0 - 10.0 * (i % 5), "distance": 7.0 - i % 7}]})
json.dump({"distance": {"curve": "inverse", "reference": 1.0, "maximum": 100.0, "rolloff": 1.0, "air": True},
           "sources": sources}, open(sys.argv[1], "w"), indent=1)
PY
fi

# jackd has no option to lock its memory, as play does: a preloaded constructor does it, so that
# memory pressure from other work cannot page the server out under the measurement.
[ -f "$out/mlockall.so" ] || printf '#include <sys/mman.h>\n__attribute__((constructor)) static void Lock(void) { mlockall(MCL_CURRENT | MCL_FUTURE); }\n' \
  | cc -shared -fPIC -x c -o "$out/mlockall.so" -
server=sfr-live-bench-$$
export JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER=$server
LD_PRELOAD=$PWD/$out/mlockall.so taskset -c "$core" jackd -n "$server" -d dummy -r 48000 -p 64 -P 12 > "$out/jackd.log" 2>&1 &
jackd_pid=$!
tracker_pid=
cleanup() {
  [ -n "$tracker_pid" ] && kill "$tracker_pid" 2> /dev/null || true
  kill "$jackd_pid" 2> /dev/null || true
  wait 2> /dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done

port=$((20000 + $$ % 20000))
# /ypr yaw pitch roll as OSC floats: a sweep of 20° a second, pitch and roll a little.
tracker() {
  exec taskset -c "$tracker_core" python3 - "$port" << 'PY'
import math, socket, struct, sys, time
port = int(sys.argv[1])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
t0 = time.monotonic()
while True:
    t = time.monotonic() - t0
    yaw = (20.0 * t) % 360.0 - 180.0
    args = (yaw, 10.0 * math.sin(t), 5.0 * math.sin(0.7 * t))
    s.sendto(b"/ypr\0\0\0\0,fff\0\0\0\0" + struct.pack(">fff", *args), ("127.0.0.1", port))
    time.sleep(0.01)
PY
}

run_case() { # name input layout [options]
  local name=$1 input=$2 layout=$3
  shift 3
  [[ ",$cases," == *",$name,"* ]] || return 0
  tracker & tracker_pid=$!
  taskset -c "$core" "$soundfield" play "$input" --layout "$layout" "$@" --loop --duration "$seconds" \
    --osc-port "$port" --connect auto --quiet --stats "$out/$name.json" > "$out/$name.txt"
  kill "$tracker_pid"; wait "$tracker_pid" 2> /dev/null || true; tracker_pid=
}

run_case order5-binaural "$out/order5.wav" binaural
run_case order5-7.1.4 "$out/order5.wav" 7.1.4
run_case scene64-binaural "$out/scene64.json" binaural --order 3

python3 - "$out" "$seconds" "$core" << 'PY'
import json, sys
out, seconds, core = sys.argv[1], sys.argv[2], sys.argv[3]
print(f"Live, JACK dummy back-end, 48 kHz, 64-frame periods ({64/48:.3f} ms), core {core}:\n")
print("| Case | Seconds | Callbacks | Xruns | Underruns | Median % | 99th % | 99.9th % | Max % | Turns | Turn wait max | Goals |")
print("|---|---|---|---|---|---|---|---|---|---|---|---|")
import os
for name, label in (("order5-binaural", "order 5 → binaural"), ("order5-7.1.4", "order 5 → 7.1.4"),
                    ("scene64-binaural", "64 sources, order 3 → binaural")):
    if not os.path.exists(f"{out}/{name}.json"):
        continue
    s = json.load(open(f"{out}/{name}.json"))
    l = s["load"]
    w = s["osc"].get("turnWaitPeriods", {"turns": 0, "max": float("nan")})
    ok = s["xruns"] == 0 and s["underruns"] == 0 and l["p999"] <= 25 and l["max"] <= 50 and not w["max"] > 2
    print(f"| {label} | {s['seconds']:.0f} | {l['callbacks']} | {s['xruns']} | {s['underruns']} | {l['median']:.2f} | {l['p99']:.2f} "
          f"| {l['p999']:.2f} | {l['max']:.2f} | {w['turns']} | {w['max']:.2f} periods | {'met' if ok else 'missed'} |")
PY
