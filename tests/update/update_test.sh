#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korva update against a real web server on 127.0.0.1 (release_server.py,
# started and stopped here): a good release installed while a host looks
# callsigns up in a loop (no answer of no one list), then every fault with
# the installed files byte for byte as they were and a message naming the
# step, --check's statuses, HTTPS with a certificate made here, a proxy
# from the environment, the settings of the address, and updates killed
# at random moments.
#
# Usage: update_test.sh KIND WORK SECONDS KEYS --korva CMD... --host CMD...
#                       [--trust CMD...]
#   KIND     native, or wine (paths handed to the programs become Z: paths)
#   WORK     scratch directory, emptied first
#   SECONDS  how long the host looks up while releases are installed
#   KEYS     the keys directory the tree's korva trusts as installed keys
#            (<tree>/share/korva/keys, <tree>/keys on Windows); the test
#            puts its publisher key there and takes it away at the end
#   --trust  (Windows) a program that adds a DER certificate to the Root
#            store of the Wine prefix, so that WinHTTP trusts the server
set -u
kind=$1 work=$2 seconds=$3 installed_keys=$4
shift 4
korva=() host=() trust=()
target=
for arg in "$@"; do
  case "$arg" in
    --korva) target=korva ;;
    --host) target=host ;;
    --trust) target=trust ;;
    *) case "$target" in
         korva) korva+=("$arg") ;;
         host) host+=("$arg") ;;
         *) trust+=("$arg") ;;
       esac ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)

failed=0
fail() { failed=$((failed + 1)); echo "FAIL: $*" >&2; }
path_for() { if [ "$kind" = wine ]; then printf 'Z:%s' "$1"; else printf '%s' "$1"; fi; }

rm -rf "$work" && mkdir -p "$work/lists" "$work/root" "$work/packs" "$work/config/korva/keys"
data=$work/data
# No proxy of the machine's own between the tool and 127.0.0.1, and no
# settings of the user's.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
unset KORVA_UPDATE_URL KORVA_CA_FILE KORVA_DIR
export XDG_CONFIG_HOME=$work/config

server_pids=()
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -f "$installed_keys/korva-update-test.pub"
}
trap cleanup EXIT

# --- Keys, lists and releases, made as a publisher makes them ---------------
"${korva[@]}" keygen -o "$(path_for "$work/publisher")" >/dev/null </dev/null || fail "keygen"
"${korva[@]}" keygen -o "$(path_for "$work/stranger")" >/dev/null </dev/null || fail "keygen 2"
mkdir -p "$installed_keys" && cp "$work/publisher.pub" "$installed_keys/korva-update-test.pub"

# The lists of tests/publish: an even issue is list A, an odd one list B
# (switch_lookup_host knows both).
make_release() { # issue name [key] [tool]
  local issue=$1 name=$2 key=${3:-publisher} tool=${4:-}
  local list=$work/lists/$issue.txt pack=$work/packs/$issue
  if [ ! -d "$pack" ]; then
    {
      printf 'issue: %s\nmade: 2026-12-25T12:00:00Z\n' "$issue"
      if [ $((issue % 2)) -eq 0 ]; then
        printf 'label: list A\n'
        for i in $(seq 0 299); do printf 'QA%d ALPHA%d\n' "$i" "$i"; done
      else
        printf 'label: list B\n'
        for i in $(seq 0 599); do
          printf 'QA%d BRAVO%d\n' "$i" "$i"
          [ $((i % 2)) -eq 1 ] && printf 'QA%d @ NB%d\n' "$i" "$i"
        done
      fi
      # Enough more that the overlay comes in several pieces.
      [ "$issue" -ge 2000 ] && seq 1 20000 | sed 's/^/QZ/; s/$/ FILLER/'
    } >"$list"
    "${korva[@]}" pack "$(path_for "$list")" -o "$(path_for "$pack")" >/dev/null 2>&1 </dev/null ||
      fail "pack $issue"
  fi
  "${korva[@]}" release "$(path_for "$pack")" -o "$(path_for "$work/root/$name")" \
    --key "$(path_for "$work/$key.key")" ${tool:+--lowest-tool "$tool"} >/dev/null </dev/null ||
    fail "release $name"
}
make_release 1000 r1000
make_release 1001 r1001
make_release 1002 r1002
make_release 1003 r1003
make_release 1004 other stranger
make_release 1005 r1005
make_release 1006 newtool publisher 99.0.0
make_release 2001 big1
make_release 2002 big2
switch_to() { ln -sfn "$work/root/$1" "$work/root/current.new" && mv -T "$work/root/current.new" "$work/root/current"; }
switch_to r1001

start_server() { # portfile [--tls cert key]; echoes nothing, sets server_pids
  local port_file=$1
  shift
  rm -f "$port_file"
  python3 "$here/release_server.py" "$work/root" "$port_file" --log "$work/server.log" "$@" \
    >>"$work/server.out" 2>&1 &
  server_pids+=("$!")
  for _ in $(seq 1 100); do [ -s "$port_file" ] && break; sleep 0.05; done
  [ -s "$port_file" ] || fail "the server did not start: $(tail -3 "$work/server.out")"
}
start_server "$work/port"
url=http://127.0.0.1:$(cat "$work/port")

update() { # args...; output in $work/out, status returned
  "${korva[@]}" update "$@" >"$work/out" 2>&1 </dev/null
}
state_of() { (cd "$1" 2>/dev/null && for f in $(ls -A | sort); do sha256sum "$f"; done); }
check_pair() { # what
  "${korva[@]}" check "$(path_for "$data")" >"$work/check.out" 2>&1 </dev/null ||
    fail "$1: korva check: $(tail -2 "$work/check.out")"
}

# --- A first install, then switches under a looping host --------------------
update --dir "$(path_for "$data")" --from "$url/ok" --timeout 5
status=$?
[ $status -eq 0 ] || fail "first install: status $status: $(cat "$work/out")"
grep -q "installed issue 1001" "$work/out" || fail "first install said: $(cat "$work/out")"
cmp -s "$data/KORVA.MAN" "$work/root/r1001/KORVA.MAN" || fail "KORVA.MAN not kept"
cmp -s "$data/KORVA.SIG" "$work/root/r1001/KORVA.SIG" || fail "KORVA.SIG not kept"
cmp -s "$data/KV1001.OVL" "$work/root/r1001/KV1001.OVL" || fail "the overlay differs"
key_id=$(head -1 "$work/publisher.pub" | cut -d' ' -f3)
grep -qx "from $url/ok/KORVA.MAN" "$data/KORVA.SRC" && grep -qx "key $key_id" "$data/KORVA.SRC" &&
  grep -q "^installed 20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]*Z$" "$data/KORVA.SRC" ||
  fail "KORVA.SRC: $(cat "$data/KORVA.SRC")"
"${korva[@]}" info --json "$(path_for "$data")" >"$work/info.out" 2>&1 </dev/null
grep -q '"issue":1001,.*"source":"release","address":"'"$url"'/ok/KORVA.MAN","key":"'"$key_id"'","checks":true' \
  "$work/info.out" || fail "korva info after an update: $(cat "$work/info.out")"
check_pair "first install"
update --dir "$(path_for "$data")" --from "$url/ok"
[ $? -eq 0 ] && grep -q "up to date" "$work/out" || fail "a second run: $(cat "$work/out")"

"${host[@]}" "$(path_for "$data")" "$seconds" >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
updates=0 update_failures=0 next=1002
while kill -0 "$host_pid" 2>/dev/null; do
  switch_to "r$next"
  if update --dir "$(path_for "$data")" --from "$url/ok" --allow-older; then
    updates=$((updates + 1))
  else
    update_failures=$((update_failures + 1))
    echo "update under lookups: $(cat "$work/out")" >&2
  fi
  next=$((next == 1002 ? 1001 : 1002))
done
wait "$host_pid"
host_status=$?
echo "updates under lookups: $updates installed, $update_failures failed; host: $(cat "$work/host.out")"
[ "$host_status" -eq 0 ] || fail "the host saw answers of no one list: $(head -5 "$work/host.err")"
[ "$update_failures" -eq 0 ] || fail "$update_failures updates under lookups failed"
[ "$updates" -ge 2 ] || fail "only $updates updates in $seconds s"
check_pair "after the updates under lookups"

# --- Faults: nothing changes, and the step is named -------------------------
switch_to r1002
update --dir "$(path_for "$data")" --from "$url/ok" --allow-older >/dev/null
switch_to r1003
before=$(state_of "$data")
fault() { # name expected-status pattern args...
  local name=$1 want=$2 pattern=$3
  shift 3
  update --dir "$(path_for "$data")" "$@"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$name: status $got, not $want: $(cat "$work/out")"
  grep -q -- "$pattern" "$work/out" || fail "$name: no '$pattern' in: $(cat "$work/out")"
  [ "$(state_of "$data")" = "$before" ] || fail "$name: the data directory changed: $(ls -A "$data")"
  [ -n "${KORVA_UPDATE_TEST_VERBOSE:-}" ] && { echo "--- $name"; cat "$work/out"; }
  true
}
fault truncated 2 "step 'download KV1003.OVL' failed: .*truncated" --from "$url/truncate"
fault "wrong size" 2 "step 'check KV1003.OVL' failed: .*wrong size" --from "$url/short"
fault "too long" 2 "step 'download KV1003.OVL' failed: .*more than the .* bytes the manifest gives" --from "$url/long"
fault "wrong hash" 2 "step 'check KV1003.OVL' failed: .*wrong hash" --from "$url/tamper"
fault "bad signature" 2 "step 'verify signature' failed: .*BAD SIGNATURE" --from "$url/badsig"
fault "unknown key" 2 "step 'verify signature' failed: .*not trusted" --from "$url/r/other"
fault "older issue" 2 "step 'compare issues' failed: .*older than issue 1002" --from "$url/r/r1000"
fault "newer tool" 2 "step 'check tool version' failed: .*issue 1006 needs korva 99.0.0" --from "$url/r/newtool"
fault 404 2 "step 'fetch manifest' failed: .*404 (Not Found)" --from "$url/404"
fault 500 2 "step 'fetch manifest' failed: .*500 (Internal Server Error)" --from "$url/500"
fault "redirect loop" 2 "step 'fetch manifest' failed: .*redirect loop" --from "$url/loop"
fault stall 2 "step 'download KV1003.OVL' failed: .*timed out" --from "$url/stall" --timeout 1
fault "huge manifest" 2 "step 'fetch manifest' failed: .*larger than the 4096 bytes allowed" --from "$url/huge"
fault "no server" 2 "step 'fetch manifest' failed" --from "http://127.0.0.1:9/ok" --timeout 2
fault "check: newer" 1 "issue 1003 is available" --from "$url/ok" --check
fault "check: older" 0 "up to date" --from "$url/r/r1000" --check
fault "not http" 2 "not an http:// or https:// address" --from "ftp://127.0.0.1/x"
fault "usage" 2 "takes a number of seconds" --from "$url/ok" --timeout x

# A redirect followed, and the key named with --key instead of installed.
update --dir "$(path_for "$data")" --from "$url/redirect" --key "$(path_for "$work/publisher.pub")"
[ $? -eq 0 ] && grep -q "installed issue 1003" "$work/out" || fail "through a redirect: $(cat "$work/out")"
# From another directory, with relative paths.
if [ "$kind" = native ]; then
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && "${korva[@]}" update --dir ../rel-data --from "$url/ok" \
     --key ../publisher.pub >"$work/out" 2>&1 </dev/null) ||
    fail "relative paths: $(cat "$work/out")"
  cmp -s "$work/rel-data/KORMAN.REC" "$work/root/r1003/KORMAN.REC" ||
    fail "relative paths: nothing in ../rel-data"
fi
# The key of a user's own configuration directory.
if [ "$kind" = native ]; then
  cp "$work/stranger.pub" "$work/config/korva/keys/"
  update --dir "$(path_for "$data")" --from "$url/r/other"
  [ $? -eq 0 ] && grep -q "installed issue 1004" "$work/out" || fail "a user's key: $(cat "$work/out")"
  rm "$work/config/korva/keys/stranger.pub"
fi

# --- Where from: the environment, the configuration file, a proxy ----------
KORVA_UPDATE_URL=$url/r/r1005 update --dir "$(path_for "$data")" --check
[ $? -eq 1 ] && grep -q "issue 1005 is available" "$work/out" ||
  fail "KORVA_UPDATE_URL: $(cat "$work/out")"
if [ "$kind" = native ]; then
  echo "$url/r/newtool" >"$work/config/korva/update-url"
  update --dir "$data" --check
  grep -q "needs korva 99.0.0" "$work/out" || fail "update-url file: $(cat "$work/out")"
  rm "$work/config/korva/update-url"
fi
: >"$work/server.log"
http_proxy=$url update --dir "$(path_for "$data")" --from "http://release.invalid/r/r1005" --check
grep -q "proxied http://release.invalid\(:80\)\?/r/r1005/KORVA.MAN" "$work/server.log" ||
  fail "http_proxy not used: $(cat "$work/out"); server: $(tail -2 "$work/server.log")"

# --- HTTPS with a certificate made here --------------------------------------
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
  -keyout "$work/tls.key" -out "$work/tls.crt" >/dev/null 2>&1 || fail "openssl req"
start_server "$work/tls-port" --tls "$work/tls.crt" "$work/tls.key"
# Wine's WinHTTP matches the certificate's DNS names only, not its address.
tls_url=https://localhost:$(cat "$work/tls-port")
switch_to big1
before=$(state_of "$data")
fault "https, certificate not trusted" 2 "step 'fetch manifest' failed: .*\(certificate\|SSL\)" --from "$tls_url/ok"
if [ "$kind" = native ]; then
  KORVA_CA_FILE=$work/tls.crt update --dir "$data" --from "$tls_url/ok"
else
  openssl x509 -in "$work/tls.crt" -outform DER -out "$work/tls.der" &&
    "${trust[@]}" "$(path_for "$work/tls.der")" || fail "the certificate not trusted in Wine"
  update --dir "$(path_for "$data")" --from "$tls_url/ok"
fi
[ $? -eq 0 ] && grep -q "installed issue 2001" "$work/out" || fail "https: $(cat "$work/out")"
check_pair "https"

# --- The data directory of the standard search --------------------------------
if [ "$kind" = native ]; then
  HOME=$work/home XDG_DATA_HOME=$work/xdg XDG_DATA_DIRS=$work/none update --from "$url/ok"
  [ $? -eq 0 ] && [ -f "$work/xdg/korva/KORMAN.REC" ] ||
    fail "the standard search's place: $(cat "$work/out")"
fi

# --- Killed at random moments --------------------------------------------
# kill -9 reaches the tool itself, natively and under Wine (where the
# process started is korva.exe's own; Wine's start-up moves the window of
# the kills later). The release is served slowly, so that the kills land
# in the downloads, the checks and the switch.
if [ "$kind" = wine ]; then kill_from=300 kill_span=1000; else kill_from=0 kill_span=1000; fi
switch_to big1
update --dir "$(path_for "$data")" --from "$url/ok" --allow-older >/dev/null
kills=${KORVA_UPDATE_KILLS:-20}
next=2002 switched=0
for round in $(seq 1 "$kills"); do
  switch_to "big$((next - 2000))"
  "${korva[@]}" update --dir "$(path_for "$data")" --from "$url/slow" --allow-older \
    >/dev/null 2>&1 </dev/null &
  victim=$!
  ms=$((kill_from + RANDOM % kill_span))
  sleep "$((ms / 1000)).$(printf %03d $((ms % 1000)))"
  kill -9 "$victim" 2>/dev/null
  wait "$victim" 2>/dev/null
  issue=$(head -c 20 "$data/KORMAN.REC" | cut -d, -f1)
  case "$issue" in
    2001 | 2002) ;;
    *) fail "kill $round: the catalogue names issue '$issue'" ;;
  esac
  cmp -s "$data/KV$issue.OVL" "$work/packs/$issue/KV$issue.OVL" ||
    fail "kill $round: KV$issue.OVL is not the release's"
  cmp -s "$data/KORMAN.REC" "$work/packs/$issue/KORMAN.REC" ||
    fail "kill $round: KORMAN.REC is not the release's"
  if [ "$issue" = "$next" ]; then
    next=$((next == 2002 ? 2001 : 2002)) switched=$((switched + 1))
  fi
done
# The next update finishes the job and leaves nothing of the killed ones.
switch_to "big$((next - 2000))"
update --dir "$(path_for "$data")" --from "$url/ok" --allow-older ||
  fail "after the kills: $(cat "$work/out")"
update --dir "$(path_for "$data")" --from "$url/ok" || fail "after the kills, again: $(cat "$work/out")"
names=$(cd "$data" && ls -A | tr '\n' ' ')
[ "$names" = "KORMAN.PUB KORMAN.REC KORVA.MAN KORVA.SIG KORVA.SRC KV$next.OVL " ] ||
  fail "after the kills the directory holds '$names'"
cmp -s "$data/KORVA.MAN" "$work/root/big$((next - 2000))/KORVA.MAN" ||
  fail "after the kills KORVA.MAN is not the installed release's"
check_pair "after the kills"
echo "killed updates: $kills, $switched of them after the switch"

if [ "$failed" -ne 0 ]; then
  echo "$failed failures" >&2
  exit 1
fi
echo "update tests passed"
