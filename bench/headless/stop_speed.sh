#!/usr/bin/env bash
# Speed of unpaced headless runs that watch for a place to stop, against the same run with only its
# --cycles limit: --until, --exit-on-brk and --debug-at at an address the run never reaches, so the
# look before every instruction runs to the end. Two workloads: a CPU-bound loop in RAM (INX, INY,
# JMP back: 7 cycles for 3 instructions) and the monitor firmware's key-wait loop (LDA KBD_DATA and
# a taken BPL: 3.5 cycles per instruction, a device read every other instruction). Each figure is
# the difference of two runs of different lengths, so the start-up drops out; processor time (user
# + system). The last column is the speed as a share of the run with --cycles alone.
#   bench/headless/stop_speed.sh [BIN_DIR] [CYCLES]
# BIN_DIR defaults to build/release/bin and must hold corvel and corvel.rom; CYCLES (the longer
# run) defaults to 2000000000.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$root/build/release/bin}
long=${2:-2000000000}
short=$((long / 10))
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$bin/corvel.rom" "$folder/"
printf '\xe8\xc8\x4c\x00\x02' >"$folder/loop.bin"
printf '' >"$folder/none.txt"

seconds() { # processor seconds of one run: cycles, then the workload's and the watch's options
    TIMEFORMAT='%U %S'
    local cycles=$1 times
    shift
    times=$({ time "$bin/corvel" --headless --folder "$folder" --speed max --cycles "$cycles" "$@" \
        </dev/null >/dev/null || true; } 2>&1)
    awk -v t="$times" 'BEGIN { split(t, p, " "); print p[1] + p[2] }'
}

workload() { # label, cycles per instruction, options of the workload
    local label=$1 perInstruction=$2 base=""
    shift 2
    echo "$label"
    for watch in "" "--until FFF0" "--exit-on-brk" "--debug-at FFF0"; do
        # shellcheck disable=SC2086 # the watch's options are words
        local s l
        s=$(seconds "$short" "$@" $watch)
        l=$(seconds "$long" "$@" $watch)
        local rate
        rate=$(awk -v a="$short" -v b="$long" -v c="$perInstruction" -v s="$s" -v l="$l" \
            'BEGIN { printf "%.1f", (b - a) / c / (l - s) / 1e6 }')
        [ -z "$base" ] && base=$rate
        awk -v w="${watch:---cycles alone}" -v r="$rate" -v b="$base" \
            'BEGIN { printf "  %-18s %8.1f emulated MIPS   %.2f x\n", w, r, r / b }'
    done
}

workload "CPU-bound loop in RAM (--load loop.bin@0200 --run 0200):" 2.3333333 \
    --load "$folder/loop.bin@0200" --run 0200
workload "monitor key wait:" 3.5
