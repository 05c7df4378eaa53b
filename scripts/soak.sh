#!/usr/bin/env bash
# Soak run: the simulator at full line speed (960 characters a second) into the
# whole program built with AddressSanitizer and UBSan, for MINUTES (default 10).
# Afterwards every frame's record must be in the CSV logs, in order, the program
# must still be running, and its resident memory must not have grown.
#   bash scripts/soak.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
bash scripts/setup.sh
bash scripts/build.sh build-soak -DIRIGMON_SANITIZE=ON -DIRIGMON_TESTS=OFF -DIRIGMON_BENCH=OFF

work=$(mktemp -d /tmp/irigmon-soak-XXXXXX)
mkdir -p "$work/logs"
cp build-soak/irigmon "$work/irigmon"
printf '[General]\r\nCom port=%s\r\nData Directory=%s/\r\nRemember Window Position=0\r\n' \
    "$work/tty" "$work/logs" >"$work/irigmon.ini"

# 142 characters a frame: this many frames fill the run at line speed.
frames=$((minutes * 60 * 960 / 142))
build-soak/irigsim --pty --link "$work/tty" --line-rate --frames "$frames" \
    --start 2024-12-31T23:00:00Z >/dev/null &
sim=$!
sleep 0.5
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=abort_on_error=1:quarantine_size_mb=8 "$work/irigmon" 2>"$work/irigmon.err" &
mon=$!
trap 'kill $sim $mon 2>/dev/null || true' EXIT

rss() { awk '/^VmRSS/ {print $2}' "/proc/$mon/status"; }
sleep 30
rss_start=$(rss)
echo "soak: $frames frames over $minutes minutes; resident memory after 30 s: ${rss_start} kB"
while kill -0 "$sim" 2>/dev/null; do
    sleep 60
    kill -0 "$mon" 2>/dev/null || { echo "soak: the program died"; cat "$work/irigmon.err"; exit 1; }
    echo "soak: $(date +%T) resident memory $(rss) kB, $(cat "$work"/logs/*.csv | grep -vc '^Year') records"
done
sleep 2
rss_end=$(rss)
kill -0 "$mon" || { echo "soak: the program died"; cat "$work/irigmon.err"; exit 1; }

# Records in file-name order (the names carry date, hour and minute): SBS goes
# up by one from each record to the next, and there is one per frame.
records=$(ls "$work"/logs/*.csv | sort | xargs cat | tr -d '\r' | grep -v '^Year')
count=$(echo "$records" | wc -l)
gaps=$(echo "$records" | awk -F, 'NR > 1 && $14 != (last + 1) % 86400 {n++} {last = $14} END {print n + 0}')
echo "soak: $count records for $frames frames, $gaps out of order; resident memory ${rss_start} kB -> ${rss_end} kB"
kill "$mon"
[ "$count" -eq "$frames" ] && [ "$gaps" -eq 0 ] || { echo "soak: FAILED"; exit 1; }
# Flat: allow 10 % for the allocator's own settling.
[ "$rss_end" -le $((rss_start * 11 / 10)) ] || { echo "soak: FAILED: memory grew"; exit 1; }
echo "soak: passed"
rm -rf "$work"
