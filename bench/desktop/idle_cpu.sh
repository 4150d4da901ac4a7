#!/usr/bin/env bash
# Host CPU share of the desktop window while the monitor idles at the default speed (1 MHz):
# starts the program on a private virtual X display with a fresh program folder, lets the title
# pass, then reads the process's user and system time from /proc over a measuring period.
#   bench/desktop/idle_cpu.sh [BIN_DIR] [SECONDS]
# BIN_DIR defaults to build/release/bin; SECONDS to 10. Needs Xvfb.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$root/build/release/bin}
seconds=${2:-10}

folder=$(mktemp -d)
display_number=$((90 + RANDOM % 400))
cleanup() { # each step on its own: a killed child's status must not stop the rest
    if [ -n "${program:-}" ]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
    if [ -n "${server:-}" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
    rm -rf "$folder"
}
trap cleanup EXIT

cp "$bin/corvel.rom" "$bin/corvel.sym" "$folder/"
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1
DISPLAY=":$display_number" "$bin/corvel" --folder "$folder" >/dev/null 2>&1 &
program=$!
sleep 6 # the title shows for 4.5 s; then the monitor waits for a key

ticks() { # user + system time of the program, in clock ticks
    awk '{ print $14 + $15 }' "/proc/$program/stat"
}
hertz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v used=$((after - before)) -v hz="$hertz" -v s="$seconds" \
    'BEGIN { printf "desktop idle at 1 MHz: %.1f %% of a core over %s s\n", 100 * used / hz / s, s }'
