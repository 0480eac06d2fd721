#!/usr/bin/env bash
# Screenshots of the real client under Xvfb on the showcase map with eight bots of all four
# teams: it joins, spectates and spies on one bot after another, taking a few pictures of
# each view. Needs Xvfb, xdotool and ImageMagick's import.
#
#   tools/assetgen/ingame-shots.sh RUN_FOLDER OUTPUT_FOLDER [DISPLAY_NUMBER] [PORT]
#
# RUN_FOLDER holds vorlen, vorlen-server, sprites/ and sounds/ (the build's game folder).
# The client runs in a copy inside OUTPUT_FOLDER, so its log and config stay out of the
# run folder. Everything started here is stopped again by its process id.
set -euo pipefail
run=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
disp=${3:-62}
port=${4:-10999}
map="$(cd "$(dirname "$0")" && pwd)/showcase.map"

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

Xvfb ":$disp" -screen 0 1024x768x24 >"$out/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$disp"
sleep 1

# No --teams: in a team game the bots are shared out between the first two teams only.
"$run/vorlen-server" --port "$port" --maps "$map" --bots 8 --seed 7 --scorelimit 0 \
  >"$out/server.log" 2>&1 &
pids+=($!)

rm -rf "$out/client"
mkdir -p "$out/client"
cp -r "$run/vorlen" "$run/sprites" "$run/sounds" "$out/client/"
[ -d "$run/help" ] && cp -r "$run/help" "$out/client/"
(cd "$out/client" && exec ./vorlen >"$out/client.log" 2>&1) &
pids+=($!)
sleep 3

# The window as the client lays it out on a 1024 x 768 screen: address field, Connect!,
# the Game tab, then Escape takes control, G spectates and space spies on the next player.
xdotool mousemove 372 667 click --repeat 3 1
sleep 0.2
xdotool key ctrl+a
xdotool type "127.0.0.1:$port"
xdotool mousemove 153 667 click 1
sleep 1.5
xdotool mousemove 265 97 click 1
sleep 1
xdotool mousemove 500 400 click 1
xdotool key Escape
sleep 0.5
import -window root "$out/playing.png"
xdotool key g
sleep 1
for i in $(seq -w 1 16); do
  xdotool key space
  sleep 0.8
  for j in 1 2 3 4; do
    import -window root -crop 800x520+112+108 "$out/spy${i}_$j.png"
    sleep 0.4
  done
done
echo "ingame-shots: pictures in $out"
