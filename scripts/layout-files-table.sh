#!/usr/bin/env bash
# Prints the Markdown table of docs/LayoutFiles.md: every AmbDec preset Debian's ambdec package
# ships, read by the soundfield program and decoded at order 3 by the direct path and by AllRAD.
# The package is fetched with apt-get download and unpacked into build/layout-files, not
# installed: only its preset files are read, as data.
#   scripts/layout-files-table.sh [PROGRAM]   (default build/release/bin/soundfield)
set -euo pipefail
cd "$(dirname "$0")/.."

program="$(realpath "${1:-build/release/bin/soundfield}")"
work=build/layout-files
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get download -qq ambdec 2> /dev/null && dpkg-deb -x ambdec_*.deb package)
version=$(dpkg-deb -f "$work"/ambdec_*.deb Version)
presets="$(realpath "$work/package/usr/share/ambdec/presets")"

cd "$work"
sox -n -r 48000 -c 1 -b 32 -e floating-point tone.wav synth 0.5 sine 440 vol 0.25
"$program" pan tone.wav -o source.wav --order 3 --azimuth 30 -q

# The result of one decode: "ok", or the program's message without its prefix and the file's path.
result() {
  local message
  if message=$("$program" decode source.wav -o out.wav -q "$@" 2>&1); then
    echo "ok"
  else
    echo "${message#soundfield: }" | sed "s|$presets/||g; s|cannot design the allrad, max-re decoder for [^ ]* at order 3: ||"
  fi
}

echo "| Preset (ambdec $version) | Speakers | LFE | Direct, order 3 | AllRAD max-rE, order 3 |"
echo "|---|---|---|---|---|"
for preset in "$presets"/*.ambdec; do
  name=$(basename "$preset")
  speakers=$(grep -c '^ *add_spkr' "$preset")
  table=$("$program" decode source.wav -o out.wav --layout "$preset" 2>&1 | sed -n 2p || true)
  lfe=$(echo "$table" | grep -q ' LFE ' && echo "yes" || echo "")
  echo "| \`$name\` | $speakers | $lfe | $(result --layout "$preset") | $(result --layout "$preset" --decoder allrad) |"
done
