#!/usr/bin/env bash
# Checks the machine code of the AVX2 and AVX-512 kernel objects: inside the loops of every
# kernel function, no shuffle, permute, insert, extract or lane unpack, no broadcast from a
# register and no masked broadcast, beyond the counts scripts/kernel-code-allowance.txt lists
# (each with its reason). Such instructions take the pipes the arithmetic needs, and on
# processors that split 512-bit operations in two they cost double; they are what a lane loop,
# a stack round trip or a view of a vector the compiler fails to see through compile to.
#
# Reads the objects only (objdump), so it needs no AVX-512 processor. A loop is the span of a
# backward jump within a function; it is hot when it multiplies vectors (a multiply or a fused
# multiply-add of packed values), which the loops that set up gains or step them do not.
#
#   scripts/check-kernel-code.sh [BUILD_DIR]     default build/release, after a build
#   SFR_KERNEL_CODE_VERBOSE=1 ...                also prints every instruction it counts
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
# The objects are those the build names now (ninja's own list), never a stale one left in the
# build folder under an earlier target name.
kernel_object() {
  ninja -C "$build_dir" -t targets all 2>/dev/null |
    sed -n "s|^\(.*/Private/Kernels/$1\.cpp\.o\): .*|\1|p" | head -n 1
}
allowance=scripts/kernel-code-allowance.txt

status=0
# The module's kernels at each level, and the binaural convolver's (its allowances named
# Convolution<Level>).
for source in KernelsAvx2 KernelsAvx512 KernelsAvx512FullWidth ConvolutionKernelsAvx2 ConvolutionKernelsAvx512; do
  level=${source#Kernels}
  level=${level/#ConvolutionKernels/Convolution}
  object="$build_dir/$(kernel_object "$source")"
  if [ ! -f "$object" ]; then
    echo "check-kernel-code: the object of $source.cpp is missing in $build_dir (build it first)" >&2
    exit 2
  fi
  objdump -d -C --no-show-raw-insn "$object" |
    awk -v level="$level" -v allowance="$allowance" -v verbose="${SFR_KERNEL_CODE_VERBOSE:-0}" '
      function hex(digits,   i, value) {
        value = 0
        for (i = 1; i <= length(digits); ++i) value = value * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
        return value
      }
      function flagged(mnemonic, operands) {
        if (mnemonic ~ /^v?(p?shuf|perm|vperm|insert|extract|p?unpck|pinsr|pextr|movhlps|movlhps|align|palignr|compress|expand)/) return 1
        if (mnemonic ~ /^v?p?broadcast/ && (operands ~ /^%/ || operands ~ /\{%k[1-7]\}/)) return 1
        return 0
      }
      function hot(loop,   i) {
        if (loop in isHot) return isHot[loop]
        isHot[loop] = 0
        for (i = 1; i <= count; ++i) {
          if (address[i] >= loopStart[loop] && address[i] <= loopEnd[loop] && isMultiply[i]) { isHot[loop] = 1; break }
        }
        return isHot[loop]
      }
      function finish(   i, j, inside, n) {
        if (name == "") return
        for (i = 1; i <= count; ++i) {
          if (!isFlagged[i]) continue
          inside = 0
          for (j = 1; j <= numLoops; ++j) {
            if (address[i] >= loopStart[j] && address[i] <= loopEnd[j] && hot(j)) { inside = 1; break }
          }
          if (!inside) continue
          n = ++found[name]
          if (verbose) printf "  %s %s: %s\n", level, name, text[i]
        }
        name = ""
      }
      BEGIN {
        while ((getline line < allowance) > 0) {
          if (line ~ /^[ \t]*(#|$)/) continue
          split(line, part, "\t")
          if (part[1] != level) continue
          ++numAllowed
          allowedPattern[numAllowed] = part[2]
          allowedCount[numAllowed] = part[3] + 0
        }
      }
      /^[0-9a-f]+ <.*>:$/ {
        finish()
        name = substr($0, index($0, "<") + 1)
        name = substr(name, 1, length(name) - 2)
        gsub(/SoundFieldRendering::Kernels::[A-Za-z0-9]+::\(anonymous namespace\)::/, "", name)
        gsub(/ConvolutionKernels::[A-Za-z0-9]+::\(anonymous namespace\)::/, "", name)
        sub(/\.(constprop|isra|part|cold)[.0-9a-z]*$/, "", name)
        count = 0; numLoops = 0
        split("", isHot)
        next
      }
      name != "" && /^ +[0-9a-f]+:\t/ {
        split($0, field, "\t")
        here = hex(substr(field[1], index(field[1], substr(field[1], match(field[1], /[0-9a-f]/), 1)), length(field[1]) - match(field[1], /[0-9a-f]/)))
        instruction = field[2]
        mnemonic = instruction; sub(/ .*/, "", mnemonic)
        operands = instruction; sub(/^[^ ]+ +/, "", operands)
        ++count
        address[count] = here; text[count] = instruction
        isFlagged[count] = flagged(mnemonic, operands)
        isMultiply[count] = mnemonic ~ /^v(mul|fn?m(add|sub)[0-9]*)p[sd]$/
        if (mnemonic ~ /^j/ && operands ~ /^[0-9a-f]+ </) {
          target = hex(substr(operands, 1, index(operands, " ") - 1))
          if (target <= here) { ++numLoops; loopStart[numLoops] = target; loopEnd[numLoops] = here }
        }
      }
      END {
        finish()
        bad = 0
        for (f in found) {
          allowed = 0
          for (k = 1; k <= numAllowed; ++k) {
            if (index(f, allowedPattern[k]) > 0) { allowed = allowedCount[k]; break }
          }
          if (found[f] > allowed) {
            printf "%s: %d shuffle-class instructions in the loops of %s (allowed %d)\n", level, found[f], f, allowed
            bad = 1
          }
        }
        exit bad
      }' || status=1
done

if [ "$status" -ne 0 ]; then
  echo "check-kernel-code: failed; SFR_KERNEL_CODE_VERBOSE=1 lists the instructions" >&2
  exit 1
fi
echo "check-kernel-code: the AVX2 and AVX-512 kernel loops are within their allowance"
