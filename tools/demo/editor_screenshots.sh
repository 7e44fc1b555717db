#!/bin/bash
# Opens the plug-in's editor through corvala-host in an X window, as a host does, and saves a screenshot of each
# page: main, help, settings, velocity curve and the about screen. Pages are reached by clicking the editor's
# own buttons with xdotool. Needs an X display (make demo runs it under xvfb-run).
#
#   editor_screenshots.sh HOST PLUGIN OUTDIR
set -euo pipefail

host=$1 plugin=$2 out=$3
mkdir -p "$out"
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT

mkfifo "$work/in"
exec 3<>"$work/in"
"$host" editor "$plugin" <"$work/in" >"$work/out" 2>"$work/err" &
host_pid=$!

for _ in $(seq 100); do
    grep -q '^ready' "$work/out" 2>/dev/null && break
    sleep 0.1
done
window=$(sed -n 's/^window //p' "$work/out")
[ -n "$window" ] || { echo "the editor did not open" >&2; cat "$work/err" >&2; exit 1; }

answered() { # waits for the n-th line that starts with a word
    for _ in $(seq 200); do
        [ "$(grep -c "^$1" "$work/out")" -ge "$2" ] && return 0
        sleep 0.05
    done
    return 1
}

shots=0
shot() {
    shots=$((shots + 1))
    echo "wait 600" >&3
    echo "screenshot $out/editor-$1.png" >&3
    answered saved "$shots" || { echo "no screenshot for $1" >&2; exit 1; }
    echo "  $out/editor-$1.png"
}

click() { xdotool mousemove --window "$window" "$1" "$2" sleep 0.1 click 1 sleep 0.4; }
hover() { xdotool mousemove --window "$window" "$1" "$2" sleep 0.3; }
scroll_down() { xdotool mousemove --window "$window" "$1" "$2" click --repeat "$3" --delay 50 5 sleep 0.4; }

# A part of the last screenshot, enlarged three times, when ImageMagick is there to cut it out.
closeup() { # closeup NAME FROM WIDTHxHEIGHT+X+Y
    command -v convert >/dev/null || return 0
    convert "$out/editor-$2.png" -crop "$3" +repage -scale 300% "$out/editor-$1.png"
    echo "  $out/editor-$1.png"
}

shot main
closeup tremolo-switch-autopan main 170x44+516+226
click 596 248; shot tremolo-type-tremolo   # the tremolo type switch, to "TREMOLO" and back
closeup tremolo-switch-tremolo tremolo-type-tremolo 170x44+516+226
click 596 248
click 835 36;  shot help        # the help button
click 890 222; shot help-licence             # the licence link: its "back" link
click 830 36                    # back
scroll_down 500 300 12; shot help-styles    # further down: bold, italic and the headings
click 986 26                    # close the help
click 790 36;  shot settings    # the cog
click 150 144; shot tuning-list # the master-tuning list opened
click 150 144                   # and closed again
click 558 279; shot velocity-curve
hover 390 347; shot velocity-curve-hover     # the point at input 48: its ring and readout
hover 500 60;  shot velocity-curve-left      # the mouse has left the curve: both are gone
hover 390 347
click 986 52;  shot settings-after-curve     # back to the settings: the curve's picture, without the hover
click 986 36                    # back to the main page
click 943 40;  sleep 2; shot about   # the logo

echo quit >&3
wait "$host_pid"

# The notification bell with a full feed of 100 unread notifications, from the project's loopback test server. The
# bell shows only in an editor that is open when the feed answers, so the server answers a second late.
# This session runs in a home of its own, holding a copy of the installed piano models, so that nothing it marks
# as read reaches the user's own files. The plug-in's user data folder is under $HOME/.config whatever
# XDG_CONFIG_HOME says (the framework does not read that variable).
user_data="$HOME/.config/Orvanta/Corvala"
bell_home="$work/bell-home"
mkdir -p "$bell_home/.config/Orvanta/Corvala" "$bell_home/tmp" "$work/server"
cp -r "$user_data/ZanCorvalaDataFiles2025" "$bell_home/.config/Orvanta/Corvala/"
cp "$user_data/ZanCorvalaDataFiles2025/CorvalaDataVers.txt" "$work/server/version.txt"
{
    printf '<Notifications>'
    for i in $(seq 100); do printf '<Entry ID="%d" Link="https://example.org/%d">News %d</Entry>' "$i" "$i" "$i"; done
    printf '</Notifications>'
} >"$work/server/feed.xml"
python3 "$(dirname "$0")/../../tests/online/online_test_server.py" "$work/server" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/server/port" ] && break; sleep 0.1; done
[ -s "$work/server/port" ] || { echo "the test server did not start" >&2; exit 1; }

: >"$work/out"
HOME="$bell_home" TMPDIR="$bell_home/tmp" \
    CORVALA_SERVER_URL="http://127.0.0.1:$(cat "$work/server/port")/late/1" \
    "$host" editor "$plugin" <"$work/in" >"$work/out" 2>"$work/err" &
host_pid=$!
answered ready 1 || { echo "the editor did not open for the bell" >&2; cat "$work/err" >&2; exit 1; }
shots=0
echo "wait 3000" >&3
shot bell-100
closeup bell-100-badge bell-100 120x60+0+80
echo quit >&3
wait "$host_pid"
