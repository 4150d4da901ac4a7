#!/usr/bin/env bash
# The TCP bridge under load and at rest, headless with COM1 set to tcp:PORT:
#   - throughput: a program that writes the serial port as fast as it can (STA to the data
#     register and BRA back: 7 cycles a byte) at the top speed, 25 MHz, while a client (socat)
#     reads everything: the emulated MHz the machine keeps (paced, so 25.0 is the most) and the
#     bytes the client received, over SECONDS of real time;
#   - latency: a program that sends back every byte it receives, at 1 MHz and at 25 MHz, and a
#     client that sends a byte and waits for it 200 times: the round trip a terminal user sees,
#     median and worst.
#   bench/headless/serial_speed.sh [BIN_DIR] [SECONDS]
# BIN_DIR defaults to build/release/bin and must hold corvel and corvel.rom; SECONDS defaults to 5.
# Needs socat and python3.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$root/build/release/bin}
seconds=${2:-5}
folder=$(mktemp -d)
machine=
cleanup() {
    if [ -n "$machine" ]; then kill "$machine" 2>/dev/null || true; fi
    rm -rf "$folder"
}
trap cleanup EXIT
cp "$bin/corvel.rom" "$folder/"
# 0200 LDA #'x' / STA $A030 / BRA 0202
printf '\xa9\x78\x8d\x30\xa0\x80\xfb' >"$folder/flood.bin"
# 0200 LDA $A031 / AND #$08 / BEQ 0200 / LDA $A030 / STA $A030 / BRA 0200
printf '\xad\x31\xa0\x29\x08\xf0\xf9\xad\x30\xa0\x8d\x30\xa0\x80\xf1' >"$folder/echo.bin"

# The settings file as the program writes it, then COM1 made a TCP bridge on a free port.
"$bin/corvel" --headless --folder "$folder" --cycles 1 </dev/null >/dev/null
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -i -e 's/^Serial Port=.*/Serial Port=1/' -e "s/^COM1=.*/COM1=tcp:$port/" "$folder/corvel.ini"

start() { # program, speed, seconds: the machine in the background, once it listens
    : >"$folder/errors"
    "$bin/corvel" --headless --folder "$folder" --speed "$2" --seconds "$3" --load "$folder/$1@0200" \
        --run 0200 --dump-registers </dev/null >"$folder/registers" 2>"$folder/errors" &
    machine=$!
    for _ in $(seq 100); do
        grep -q "listens on" "$folder/errors" && return
        sleep 0.05
    done
    echo "serial_speed: the machine did not listen" >&2
    exit 1
}

start flood.bin 250 "$seconds"
socat -u "TCP:127.0.0.1:$port" - | wc -c >"$folder/received" &
reader=$!
wait "$machine"
machine=
wait "$reader"
cycles=$(sed -n 's/.*cycles=\([0-9]*\).*/\1/p' "$folder/registers")
awk -v c="$cycles" -v s="$seconds" -v b="$(cat "$folder/received")" 'BEGIN {
    printf "serial flood at 25 MHz, a TCP client reading: %.1f emulated MHz, %.2f MB/s received\n",
           c / s / 1e6, b / s / 1e6 }'

for speed in 10 250; do
    start echo.bin "$speed" 30
    python3 - "$port" "$speed" <<'EOF'
import socket, statistics, sys, time
port, speed = int(sys.argv[1]), int(sys.argv[2])
client = socket.create_connection(("127.0.0.1", port))
client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
time.sleep(0.2)
trips = []
for i in range(200):
    sent = bytes([65 + i % 26])
    begin = time.perf_counter()
    client.sendall(sent)
    got = b""
    while not got:
        got = client.recv(16)
    trips.append((time.perf_counter() - begin) * 1000)
    time.sleep(0.005)
print("echo round trip at %4.1f MHz: median %.2f ms, worst %.2f ms" %
      (speed / 10, statistics.median(trips), max(trips)))
EOF
    kill "$machine"
    wait "$machine" || true
    machine=
done
