#!/usr/bin/env bash
# Host CPU share of the desktop window while the monitor idles at the default speed (1 MHz):
# starts the program on a private virtual X display with a fresh program folder, lets the title
# pass, then reads the process's user and system time from /proc over a measuring period.
#   bench/desktop/idle_cpu.sh [BIN_DIR] [SECONDS] [sound|no-sound]
# BIN_DIR defaults to build/release/bin; SECONDS to 10. Needs Xvfb. With `sound` the program plays
# on a private sound server (PulseAudio with a null sink, as tools/corvel-dev installs it); with
# `no-sound` it runs beside the same server with --no-sound, for the figure to compare with.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$root/build/release/bin}
seconds=${2:-10}
sound=${3:-}

folder=$(mktemp -d)
display_number=$((90 + RANDOM % 400))
cleanup() { # each step on its own: a killed child's status must not stop the rest
    if [ -n "${program:-}" ]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
    if [ -n "${server:-}" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
    if [ -n "${sound_server:-}" ]; then kill "$sound_server" 2>/dev/null || true; wait "$sound_server" 2>/dev/null || true; fi
    rm -rf "$folder"
}
trap cleanup EXIT

options=()
case "$sound" in
    "") ;;
    sound|no-sound)
        mkdir "$folder/pulse"
        HOME="$folder/pulse" XDG_RUNTIME_DIR="$folder/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
            --use-pid-file=no -L "module-null-sink sink_name=bench" \
            -L "module-native-protocol-unix auth-anonymous=1 socket=$folder/pulse/native" >/dev/null 2>&1 &
        sound_server=$!
        sleep 1
        export PULSE_SERVER="unix:$folder/pulse/native"
        if [ "$sound" = no-sound ]; then options+=(--no-sound); fi
        ;;
    *) sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac

cp "$bin/corvel.rom" "$bin/corvel.sym" "$folder/"
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1
DISPLAY=":$display_number" "$bin/corvel" --folder "$folder" "${options[@]}" >/dev/null 2>&1 &
program=$!
sleep 6 # the title shows for 4.5 s; then the monitor waits for a key

ticks() { # user + system time of the program, in clock ticks
    awk '{ print $14 + $15 }' "/proc/$program/stat"
}
hertz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v used=$((after - before)) -v hz="$hertz" -v s="$seconds" -v sound="${sound:+, $sound}" \
    'BEGIN { printf "desktop idle at 1 MHz%s: %.1f %% of a core over %s s\n", sound, 100 * used / hz / s, s }'
