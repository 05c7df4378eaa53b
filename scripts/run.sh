#!/usr/bin/env bash
# Builds irigmon and runs it. With a serial device attached (USB adapter,
# /dev/serial/by-id/...) it starts build/irigmon, whose settings choose the port.
# With none it runs a demonstration: the bundled simulator irigsim on a
# pseudo-terminal and a copy of the program in run/demo/ connected to it, with
# its own settings file and its logs in run/demo/logs/. The settings file beside
# build/irigmon is never touched by the demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target irigmon irigsim

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run: no display (DISPLAY is not set); start it from a desktop session, or try:" >&2
    echo "     xvfb-run -a bash scripts/run.sh" >&2
    exit 1
fi

if [ "${1:-}" != "--demo" ] && compgen -G "/dev/serial/by-id/*" >/dev/null; then
    echo "run: serial device found; starting build/irigmon (choose the port in File > Settings)"
    exec build/irigmon
fi

demo=run/demo
mkdir -p "$demo/logs"
# The program with its two modules (the trend and the metrics endpoint),
# which it loads from beside itself.
cp build/irigmon build/libirigmon_trend.so build/libirigmon_metrics.so "$demo/"
link="$PWD/$demo/irigsim-tty"
if [ ! -f "$demo/irigmon.ini" ]; then
    cat >"$demo/irigmon.ini" <<INI
[General]
Com port=$link
Data Directory=$PWD/$demo/logs/
Go Online at Startup=1
INI
fi

# As a decoder forwards what it reads: each packet when its bits are in, the
# frame's end at the next on-time mark, through a USB adapter's 16 ms latency
# timer.
build/irigsim --pty --link "$link" --timing stream --chunk 16 --jitter 2 >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

echo "run: simulator on $link (one frame a second, streamed as a decoder sends it); logs go to $demo/logs/"
"$demo/irigmon"
