#!/usr/bin/env bash
# vorlen-server --list on a LAN of its own: network namespaces made here, joined by two
# bridges inside a "switch" namespace, so that the broadcast reaches these hosts and no
# other. Nothing runs in the machine's own namespace but the ip commands that make them.
#
#   net 1 (10.77.1.0/24): lister .10, "Two nets" .2, the twins .3 and .4
#   net 2 (10.77.2.0/24): lister .10, "Two nets" .2
#
# "Two nets" answers on both networks and is listed once; the twins say the same bytes on
# one network and are two servers. Exit 77 (skipped) where namespaces cannot be made.
set -u
server=$1
skip() { echo "skipped: $1"; exit 77; }
[ "$(id -u)" = 0 ] || skip "network namespaces need root"
command -v ip >/dev/null || skip "no ip command (iproute2)"

tag=vl$$
sw=$tag-sw lister=$tag-l two=$tag-two twin1=$tag-t1 twin2=$tag-t2
made=() pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  for n in "${made[@]}"; do ip netns del "$n" 2>/dev/null; done
  rm -rf "$scratch"
}
scratch=$(mktemp -d)
trap cleanup EXIT

for n in $sw $lister $two $twin1 $twin2; do
  ip netns add "$n" 2>/dev/null || skip "cannot make network namespaces here"
  made+=("$n")
  ip -n "$n" link set lo up
done
for br in br1 br2; do
  ip -n $sw link add $br type bridge 2>/dev/null || skip "cannot make a bridge in a namespace"
  ip -n $sw link set $br up
done

fail() { echo "FAIL: $*"; exit 1; }
# plug HOST PORTNAME BRIDGE ADDRESS: a veth from the switch's bridge to eth-PORTNAME in HOST.
plug() {
  ip -n $sw link add "$2" type veth peer name "eth$3" netns "$1" || fail "veth $2"
  ip -n $sw link set "$2" master "br$3" up
  ip -n "$1" addr add "$4/24" broadcast + dev "eth$3"
  ip -n "$1" link set "eth$3" up
}
plug $lister l1 1 10.77.1.10
plug $lister l2 2 10.77.2.10
plug $two w1 1 10.77.1.2
plug $two w2 2 10.77.2.2
plug $twin1 t1 1 10.77.1.3
plug $twin2 t2 1 10.77.1.4

# start HOST LOG ARGS...: a server in HOST, waited for until it listens.
start() {
  local host=$1 log=$scratch/$2
  shift 2
  ip netns exec "$host" "$server" --seed 7 "$@" >"$log" 2>&1 </dev/null &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q "on UDP port" "$log" && return 0
    sleep 0.05
  done
  fail "the server in $host did not start: $(cat "$log")"
}
start $two two.log --port 10666 --name "Two nets" --bots 1
start $twin1 t1.log --port 10667 --name "Twin"
start $twin2 t2.log --port 10667 --name "Twin"

out=$(ip netns exec $lister "$server" --list) || fail "--list failed: $out"
echo "$out"
[ "$(echo "$out" | head -1 | cut -c1-4)" = name ] || fail "no header line"
[ "$(echo "$out" | wc -l)" = 4 ] || fail "not three servers"
[ "$(echo "$out" | grep -c '^Two nets .* 10\.77\.[12]\.2:10666 .* 1/24 (1) ')" = 1 ] ||
  fail "Two nets is not listed once"
echo "$out" | grep -q '^Twin .* 10\.77\.1\.3:10667 .* 0/24 (0) ' || fail "twin 1 is missing"
echo "$out" | grep -q '^Twin .* 10\.77\.1\.4:10667 .* 0/24 (0) ' || fail "twin 2 is missing"

json=$(ip netns exec $lister "$server" --list --json --list-ports 10666) || fail "--json: $json"
echo "$json"
case $json in
  '[{"address":"10.77.'[12]'.2:10666","protocol":24,"name":"Two nets",'*'"lan":true}]') ;;
  *) fail "--list-ports 10666 does not list Two nets alone" ;;
esac
echo "ok"
