#!/usr/bin/env bash
# The soak: the headless program runs for a long spell at one speed with both interval clocks
# pulling their lines, on firmware that prints without a pause (to /dev/null), while its resident
# memory is sampled every 10 seconds. Fails (exit 1) when the memory grew by more than 1 MB from the
# first sample to the largest. Not part of the test run: run it by hand.
#   bench/soak/soak.sh [--minutes N] [--speed N|max] [--irq CYCLES] [--nmi CYCLES] [BUILD_DIR]
# Defaults: 10 minutes, --speed 250 (25 MHz), IRQ every 10000 cycles, NMI every 25000; BUILD_DIR is
# build/release, whose bin/corvel and bench/soak/printer.rom are used.
set -euo pipefail

minutes=10 speed=250 irq=10000 nmi=25000
while [ $# -gt 0 ]; do
    case "$1" in
        --minutes) minutes=$2; shift 2 ;;
        --speed) speed=$2; shift 2 ;;
        --irq) irq=$2; shift 2 ;;
        --nmi) nmi=$2; shift 2 ;;
        -*) sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2 ;;
        *) break ;;
    esac
done
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/release}
program=$build/bin/corvel
firmware=$build/bench/soak/printer.rom
[ -x "$program" ] && [ -f "$firmware" ] || { echo "soak: build $build first (corvel, soak_printer_rom)" >&2; exit 2; }

folder=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$folder"' EXIT
# A first short run writes the settings file for this host; the clocks are then set in it.
"$program" --headless --folder "$folder" --rom "$firmware" --cycles 1 </dev/null >/dev/null 2>&1
sed -i -e "s/^IRQ Clock=.*/IRQ Clock=$irq/" -e "s/^NMI Clock=.*/NMI Clock=$nmi/" "$folder/corvel.ini"

seconds=$((minutes * 60))
"$program" --headless --folder "$folder" --rom "$firmware" --speed "$speed" --seconds "$seconds" \
    </dev/null >/dev/null 2>"$folder/errors" &
pid=$!
echo "soak: $minutes min at --speed $speed, IRQ every $irq cycles, NMI every $nmi; RSS every 10 s"
first= largest=0 samples=0
while sleep 10 && kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] || break
    samples=$((samples + 1))
    [ -n "$first" ] || first=$rss
    [ "$rss" -gt "$largest" ] && largest=$rss
    printf '%5d s  RSS %6d KB\n' $((samples * 10)) "$rss"
done
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { echo "soak: the run ended with status $status" >&2; cat "$folder/errors" >&2; exit 1; }
[ -n "$first" ] || { echo "soak: no sample was taken" >&2; exit 1; }
growth=$((largest - first))
echo "soak: first $first KB, largest $largest KB, growth $growth KB over $samples samples"
if [ "$growth" -gt 1024 ]; then
    echo "soak: FAILED, memory grew by more than 1 MB" >&2
    exit 1
fi
echo "soak: passed"
