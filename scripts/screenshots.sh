#!/usr/bin/env bash
# Takes the README's screenshots as a person would see the program: a real X
# server (Xvfb) with a window manager, the simulator on a pseudo-terminal, the
# main window decoding, File > Settings with its port picker open and its
# pages, a second copy told to use a port that is not there, and a third one
# watching a faulty clock for its status bar and health trend (about three
# minutes). Needs xvfb, openbox, x11-utils, xdotool, imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
mkdir -p "$out"
for tool in Xvfb openbox xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (apt-get install xvfb openbox xdotool imagemagick)" >&2; exit 1; }
done

work=$(mktemp -d)
display=:97
Xvfb "$display" -screen 0 1024x600x24 -nolisten tcp &
xvfb=$!
byid=/dev/serial/by-id
madeById=
cleanup() {
    kill ${sim:-} ${sim2:-} ${mon:-} ${missing:-} ${wm:-} $xvfb 2>/dev/null || true
    [ -n "$madeById" ] && rm -rf /dev/serial
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5

cp build/irigmon "$work/irigmon"
mkdir -p "$work/logs"
printf '[General]\r\nCom port=%s\r\nData Directory=%s/\r\n[Window]\r\nTop=20\r\nLeft=20\r\n' \
    "$work/tty" "$work/logs" >"$work/irigmon.ini"
build/irigsim --pty --link "$work/tty" --timing stream --chunk 16 --jitter 2 >/dev/null &
sim=$!
sleep 0.5
# A machine without a USB adapter gets a stand-in for the port picker's
# picture: the stable name such an adapter has, leading to the simulator.
if [ ! -e "$byid" ] && [ -w /dev ]; then
    mkdir -p "$byid" && madeById=1
    ln -s "$(readlink -f "$work/tty")" "$byid/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
fi
"$work/irigmon" &
mon=$!
sleep 4

# Where a window is on the screen, with the window manager's frame.
place() { # window id
    eval "$(xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ {print "X=" $2} /Absolute upper-left Y/ {print "Y=" $2} /Width/ {print "WIDTH=" $2} /Height/ {print "HEIGHT=" $2}' | tr -d ' ')"
    local left right top bottom
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    X=$((X - left)) Y=$((Y - top)) WIDTH=$((WIDTH + left + right)) HEIGHT=$((HEIGHT + top + bottom))
}
shot() { # window id, file: the window with its title bar, as on the desktop
    import -frame -window "$1" "$out/$2"
    echo "screenshots: $out/$2"
}
window() { # name: the first window of that name
    xdotool search --sync --name "^$1\$" | head -n 1
}
main=$(window Vantor)
shot "$main" main-window.png

xdotool windowactivate --sync "$main" key ctrl+comma
sleep 2
shot "$(window "Quillon Settings")" settings-general.png
# Stop first: the port box is editable only while the port is closed.
xdotool key Escape
sleep 0.5
xdotool windowactivate --sync "$main" key F5 ctrl+comma
sleep 2
xdotool key alt+p alt+Down
sleep 1
# The open list is a window of its own: the picture is the screen where the dialog is.
place "$(window "Quillon Settings")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/port-picker.png"
echo "screenshots: $out/port-picker.png"
xdotool key Escape
sleep 0.3
xdotool key ctrl+Tab
sleep 2
shot "$(window "Quillon Settings")" settings-comnames.png
xdotool key Escape
sleep 0.5
kill $mon
wait $mon 2>/dev/null || true

# A second copy, online at start on a port that is not there: the box, then
# the reason in the window.
mkdir -p "$work/missing/logs"
cp build/irigmon "$work/missing/irigmon"
printf '[General]\r\nCom port=/dev/ttyUSB7\r\nData Directory=%s/\r\n[Window]\r\nTop=120\r\nLeft=300\r\n' \
    "$work/missing/logs" >"$work/missing/irigmon.ini"
"$work/missing/irigmon" &
missing=$!
xdotool windowactivate --sync "$(window Warning)" key Return
sleep 1
shot "$(xdotool search --pid "$missing" --name '^Vantor$' | head -n 1)" port-missing.png
kill $missing
wait $missing 2>/dev/null || true

# The clock's health: a simulator that drops every 23rd frame, sends bad
# seconds in every tenth and changes its time quality. The status bar is
# taken at a frame whose checks failed (its values turn red), the trend
# after a couple of minutes.
mkdir -p "$work/health/logs"
cp build/irigmon "$work/health/irigmon"
printf '[General]\r\nCom port=%s\r\nData Directory=%s/\r\n[Window]\r\nTop=20\r\nLeft=20\r\n' \
    "$work/health/tty" "$work/health/logs" >"$work/health/irigmon.ini"
build/irigsim --pty --link "$work/health/tty" --timing stream --chunk 16 --jitter 2 --skip 23 --bad-bcd --ctq 2 \
    --quality-timeline 0:0,50:4,80:1,110:0 >/dev/null &
sim2=$!
sleep 0.5
"$work/health/irigmon" &
mon=$!
health=$(window Vantor)
sleep 12
for _ in $(seq 30); do
    import -frame -window "$health" "$work/status.png"
    if convert "$work/status.png" -format %c histogram:info: | grep -qi 'FF6B6B'; then
        cp "$work/status.png" "$out/status-bar.png"
        echo "screenshots: $out/status-bar.png"
        break
    fi
    sleep 0.4
done
sleep 110
xdotool windowactivate --sync "$health" key alt+v t
shot "$(window "Health trend")" trend-view.png
kill $sim2
