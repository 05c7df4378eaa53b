#!/usr/bin/env bash
# Takes the README's screenshots as a person would see the program: a real X
# server (Xvfb), the simulator on a pseudo-terminal, the main window decoding,
# then File > Settings with both of its pages. Needs xvfb, xdotool, imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
mkdir -p "$out"
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (apt-get install xvfb xdotool imagemagick)" >&2; exit 1; }
done

work=$(mktemp -d)
display=:97
Xvfb "$display" -screen 0 1024x600x24 -nolisten tcp &
xvfb=$!
trap 'kill $sim $mon $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display
sleep 1

cp build/irigmon "$work/irigmon"
mkdir -p "$work/logs"
printf '[General]\r\nCom port=%s\r\nData Directory=%s/\r\n[Window]\r\nTop=20\r\nLeft=20\r\n' \
    "$work/tty" "$work/logs" >"$work/irigmon.ini"
build/irigsim --pty --link "$work/tty" --start 2024-12-31T23:59:50Z >/dev/null &
sim=$!
sleep 0.5
"$work/irigmon" &
mon=$!
sleep 4

shot() { # window name, file
    local id
    id=$(xdotool search --sync --name "^$1\$" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$id")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$2"
    echo "screenshots: $out/$2"
}
shot Vantor main-window.png

xdotool search --name '^Vantor$' windowfocus --sync key alt+f
sleep 0.3
xdotool key s
sleep 2
shot "Quillon Settings" settings-general.png
xdotool search --name '^Quillon Settings$' windowfocus --sync key ctrl+Tab
sleep 2
shot "Quillon Settings" settings-comnames.png
xdotool key Escape
