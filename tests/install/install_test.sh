#!/usr/bin/env bash
# install_test.sh BUILD_DIR: the installed game runs in the player's own folder and writes
# nothing into the prefix or the folder it is started from.
set -euo pipefail
build=$1
tmp=$(readlink -f "$(mktemp -d)")
client=""
cleanup() {
  if [ -n "$client" ] && kill -0 "$client" 2>/dev/null; then kill -KILL "$client"; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Installed as a player would for themselves, under ~/.local, where the installed data and
# the player's own folder are neighbours.
home=$tmp/home
prefix=$home/.local
cmake --install "$build" --prefix "$prefix" > "$tmp/install.log"
touch "$tmp/installed"
data=$prefix/share/games/vorlen
id=org.vorlen.Vorlen

for f in bin/vorlen bin/vorlen-server bin/vorlen-master libexec/vorlen/vorlen; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in share/games/vorlen/help/index.html share/games/vorlen/sprites/wA.bmp \
  share/games/vorlen/sounds/snd_g1.wav share/games/vorlen/maps/greathall.map \
  share/games/vorlen/starter-config \
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/man/man6/vorlen.6.gz \
  share/man/man6/vorlen-server.6.gz share/man/man6/vorlen-master.6.gz share/doc/vorlen/copyright \
  etc/vorlen/master.conf lib/systemd/system/vorlen-master.service; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for size in 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
  # The PNG header's width and height, big-endian, at bytes 16..23.
  dims=$(od --endian=big -An -tu4 -j16 -N8 "$icon" 2>/dev/null | tr -s ' ' | sed 's/^ //')
  [ "$dims" = "$size $size" ] || fail "icon $size: header says '$dims'"
done

# One server more for each settings file beside server.conf, read from this prefix.
grep -qx "ExecStart=$prefix/bin/vorlen-server --config $prefix/etc/vorlen/%i.conf" \
  "$prefix/lib/systemd/system/vorlen-server@.service" ||
  fail "the template unit does not read NAME.conf beside $prefix/etc/vorlen/server.conf"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
# The entry opens the Join links of a server list: desktops find it through the MIME
# cache that update-desktop-database makes (in a copy: nothing is written into the prefix).
entry=$prefix/share/applications/$id.desktop
grep -qx 'Exec=vorlen %u' "$entry" || fail "the desktop entry does not pass the link on"
mkdir -p "$tmp/applications"
cp "$entry" "$tmp/applications/"
update-desktop-database "$tmp/applications"
grep -qx "x-scheme-handler/vorlen=$id.desktop;" "$tmp/applications/mimeinfo.cache" ||
  fail "the desktop entry is not the handler of vorlen:// links"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" > "$tmp/appstream.log" ||
  { cat "$tmp/appstream.log" >&2; fail "appstreamcli validate"; }

# Starts the installed vorlen command from an empty folder, with the arguments in the array
# args, waits until the client runs (the launcher execs it, so the pid stays) and the
# condition holds, then ends it.
# launch NAME HOME XDG_DATA_HOME CONDITION...
args=()
launch() {
  local name=$1 home=$2 xdg=$3
  shift 3
  mkdir -p "$tmp/$name/start" "$home"
  (cd "$tmp/$name/start" && exec env HOME="$home" XDG_DATA_HOME="$xdg" \
    "$prefix/bin/vorlen" "${args[@]}" > "$tmp/$name/client.log" 2>&1) &
  client=$!
  local ok=""
  for _ in $(seq 300); do
    if [ "$(readlink "/proc/$client/exe" 2>/dev/null)" = "$prefix/libexec/vorlen/vorlen" ] &&
      "$@"; then
      ok=1
      break
    fi
    kill -0 "$client" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$ok" ] || { cat "$tmp/$name/client.log" >&2; fail "$name: the client did not come up as expected"; }
  local cwd
  cwd=$(readlink "/proc/$client/cwd" 2>/dev/null || true)
  kill -TERM "$client" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$client" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$client" 2>/dev/null || true
  wait "$client" 2>/dev/null || true
  client=""
  echo "$cwd" > "$tmp/$name/cwd"
  [ -z "$(ls -A "$tmp/$name/start")" ] || fail "$name: files in the start folder: $(ls -A "$tmp/$name/start")"
}
always() { true; }
# The client was started with exactly the arguments given to the command.
given_args() { [ "$(tr '\0' '\n' < "/proc/$client/cmdline" | tail -n +2)" = "$(printf '%s\n' "${args[@]}")" ]; }
logged() { grep -q "incorrect file!" "$1/outlog.txt" 2>/dev/null; }
links_into_data() {
  local run=$1 d
  for d in "${@:2}"; do
    [ "$(readlink "$run/$d")" = "$data/$d" ] || fail "$run/$d does not link to the installed $d"
  done
}

# First start: a relative XDG_DATA_HOME is ignored, so the folder is the default one. It is
# opened as from a Join link, and the player starts with the starter options (mouse speed
# 20, the byte at offset 14), which the client reads without complaint.
args=(vorlen://127.0.0.1:10666)
launch first "$home" relative/data given_args
args=()
first=$home/.local/share/vorlen
run=$first
[ "$(cat "$tmp/first/cwd")" = "$run" ] || fail "first: the client ran in '$(cat "$tmp/first/cwd")'"
links_into_data "$run" sprites sounds help maps
cmp -s "$run/config" "$data/starter-config" || fail "first: config is not the starter options"
[ "$(od -An -tu1 -j14 -N1 "$run/config" | tr -d ' ')" = 20 ] || fail "first: mouse speed is not 20"
[ ! -L "$run/config" ] || fail "first: config is a link into the installed data"
! grep -q "incorrect file!" "$run/outlog.txt" 2>/dev/null || fail "first: the client refused config"

# A later start in $XDG_DATA_HOME/vorlen: a link from an install elsewhere is pointed here
# again, a folder the player put in place of one stays, and the damaged config there is
# read (its log line lands in that folder's outlog.txt).
run=$tmp/later/xdg/vorlen
mkdir -p "$run/maps"
echo "# mine" > "$run/maps/mine.map"
mkdir -p "$tmp/old/sprites"
ln -s "$tmp/old/sprites" "$run/sprites"
printf x > "$run/config"
launch later "$tmp/later/home" "$tmp/later/xdg" logged "$run"
[ "$(cat "$run/config")" = x ] || fail "later: the player's config was replaced"
[ "$(cat "$tmp/later/cwd")" = "$run" ] || fail "later: the client ran in '$(cat "$tmp/later/cwd")'"
links_into_data "$run" sprites sounds help
[ -f "$run/maps/mine.map" ] && [ ! -L "$run/maps" ] || fail "later: the player's maps folder was replaced"

# Folders change when the player's own one is made beside the data; files must not.
written=$(find "$prefix" -path "$first" -prune -o ! -type d -newer "$tmp/installed" -print)
[ -z "$written" ] || fail "written into the prefix: $written"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "install test: passed"
