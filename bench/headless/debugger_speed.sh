#!/usr/bin/env bash
# Speed of the debugger's stepping runs in the headless program: a G run over the monitor's
# key-wait loop (LDA KBD_DATA and a taken BPL, 3.5 cycles per instruction) with a breakpoint that
# is never hit, so the breakpoint test with its operand addresses runs after every instruction
# (and the history the debugger's runs keep records each one),
# against the unpaced free run of the same loop (--speed max, no debugger); then the G run with a
# trace file open. Each figure is the difference of two runs of different lengths, so the start-up
# drops out; processor time (user + system).
#   bench/headless/debugger_speed.sh [BIN_DIR]
# BIN_DIR defaults to build/release/bin and must hold corvel and corvel.rom. The trace run writes
# about 100 MB into a temporary folder, removed afterwards.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$root/build/release/bin}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$bin/corvel.rom" "$folder/"
printf 'B 0300\nG\n' >"$folder/go.txt"
printf 'B 0300\nTF\nG\n' >"$folder/trace.txt"

seconds() { # processor seconds of one run: commands file (none: the free run), cycles
    TIMEFORMAT='%U %S'
    local times options=(--speed max)
    [ "$1" != none ] && options=(--debug-commands "$folder/$1")
    times=$({ time "$bin/corvel" --headless --folder "$folder" "${options[@]}" \
        --cycles "$2" </dev/null >/dev/null; } 2>&1)
    awk -v t="$times" 'BEGIN { split(t, p, " "); print p[1] + p[2] }'
}

report() { # label, unit, commands file, short cycles, long cycles; the rate is kept in $folder/rate.FILE
    local short long
    short=$(seconds "$3" "$4")
    long=$(seconds "$3" "$5")
    awk -v label="$1" -v unit="$2" -v a="$4" -v b="$5" -v s="$short" -v l="$long" -v keep="$folder/rate.$3" 'BEGIN {
        n = (b - a) / 3.5
        printf "%-40s %.0f %s in %.3f processor seconds: %.2f M %s/s\n", label, n, unit, l - s, n / (l - s) / 1e6, unit
        print n / (l - s) > keep }'
}

report "unpaced free run, no debugger:" instructions none 140000000 1400000000
report "G run, breakpoint test, no trace:" instructions go.txt 140000000 1400000000
report "G run with a trace file open:" "trace lines" trace.txt 350000 3850000
awk -v free="$(cat "$folder/rate.none")" -v go="$(cat "$folder/rate.go.txt")" \
    'BEGIN { printf "G run against the free run: %.2f x\n", go / free }'
