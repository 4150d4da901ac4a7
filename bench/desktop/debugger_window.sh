#!/usr/bin/env bash
# Runs debugger_window_benchmark in the real window on a private virtual X display: G-run speed to
# a breakpoint 20 million instructions away, Esc latency during a run, the host CPU share while the
# window sits in the debugger, and the time to draw the whole debugger screen.
#   bench/desktop/debugger_window.sh [BIN_DIR] [IDLE_SECONDS]
# BIN_DIR defaults to build/release/bin; IDLE_SECONDS to 5. Needs Xvfb.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$root/build/release/bin}
seconds=${2:-5}
display_number=$((90 + RANDOM % 400))
cleanup() {
    if [ -n "${server:-}" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
}
trap cleanup EXIT

Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1
DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb "$bin/debugger_window_benchmark" "$seconds"
