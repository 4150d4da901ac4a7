#!/usr/bin/env bash
# Speed of the whole headless program, unpaced, while the monitor firmware waits for a key: its
# key-wait loop is LDA KBD_DATA (4 cycles) and a taken BPL (3 cycles), exactly 3.5 cycles per
# instruction, so the cycles run give the instructions run. Prints emulated MIPS over wall time
# and over processor time (the steadier figure on a shared machine), start-up included. With
# --callgrind it runs the same command under callgrind instead and prints the host instructions
# per emulated one, start-up included: about 36 at the default cycles, 33 of them in the
# interpreter's loop and most of the rest in the keyboard register the loop reads.
#   bench/headless/max_speed.sh [--callgrind] [BIN_DIR] [CYCLES]
# BIN_DIR defaults to build/release/bin and must hold corvel and corvel.rom; CYCLES defaults to
# 7000000000 (2e9 instructions), or 350000000 with --callgrind.
set -euo pipefail

callgrind=0
if [ "${1:-}" = --callgrind ]; then
    callgrind=1
    shift
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$root/build/release/bin}
if [ "$callgrind" = 1 ]; then cycles=${2:-350000000}; else cycles=${2:-7000000000}; fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$bin/corvel.rom" "$folder/"
command=("$bin/corvel" --headless --speed max --cycles "$cycles" --folder "$folder")

if [ "$callgrind" = 1 ]; then
    valgrind --tool=callgrind --callgrind-out-file="$folder/callgrind.out" "${command[@]}" \
        </dev/null >/dev/null 2>"$folder/valgrind.log"
    ir=$(sed -n 's/^summary: *//p' "$folder/callgrind.out")
    awk -v ir="$ir" -v c="$cycles" 'BEGIN {
        printf "headless --speed max, monitor key wait: %.0f host instructions for %.0f emulated, %.1f each\n",
               ir, c / 3.5, ir / (c / 3.5) }'
else
    TIMEFORMAT='%R %U %S'
    times=$({ time "${command[@]}" </dev/null >/dev/null; } 2>&1)
    read -r wall user system <<<"$times"
    awk -v c="$cycles" -v wall="$wall" -v cpu="$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" 'BEGIN {
        printf "headless --speed max, monitor key wait: %.0f cycles, %.0f instructions\n", c, c / 3.5
        printf "wall      seconds %.3f   emulated MIPS %.1f\n", wall, c / 3.5 / wall / 1e6
        printf "processor seconds %.3f   emulated MIPS %.1f\n", cpu, c / 3.5 / cpu / 1e6 }'
fi
