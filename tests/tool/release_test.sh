#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korva keygen, release and info, driven through the command line of this
# build's tool (natively korva, in a Windows build korva.exe under Wine):
# the key files and the manifest checked against values worked out here
# (sha256sum, wc, python3's hashlib), every signature checked by the openssl
# command (a verifier that shares no code with ours) and by the signature
# probe of the other build (a signature made by CNG under Wine checked by
# OpenSSL natively, and the other way round), the refusals, a release
# killed at random moments, and what info says.
#
# Usage: release_test.sh KIND SOURCE_DIR WORK_DIR WINE_RUN KORVA PROBE NATIVE_KORVA NATIVE_PROBE
#   KIND native or wine; WINE_RUN "-" natively. In the Windows build
#   NATIVE_KORVA and NATIVE_PROBE are the native build's (the cross checks
#   are skipped, with a note, when they are missing); natively they are
#   KORVA and PROBE again.
set -u
kind=$1 src=$2 work=$3 wine_run=$4 korva_bin=$5 probe_bin=$6 native_korva=$7 native_probe=$8
rm -rf "$work" && mkdir -p "$work" || exit 1
unset KORVA_DIR
export XDG_DATA_HOME="$work/no-user-data" XDG_DATA_DIRS="$work/no-system-data"
passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $1" >&2; [ -n "${2:-}" ] && printf '%s\n' "$2" | head -20 >&2; }
check() { if eval "$2"; then pass; else fail "$1" "${3:-}"; fi; }

# The program under test, given paths as it sees them; output without CR.
p() { if [ "$kind" = wine ]; then printf 'Z:%s' "$1"; else printf '%s' "$1"; fi; }
run_korva() {
  if [ "$kind" = wine ]; then "$wine_run" "$korva_bin" "$@"; else "$korva_bin" "$@"; fi
}
run_probe() {
  if [ "$kind" = wine ]; then "$wine_run" "$probe_bin" "$@"; else "$probe_bin" "$@"; fi
}
# capture CMD...: its output (CR dropped) in out, its status in rc.
capture() { out=$("$@" 2>&1); rc=$?; out=${out//$'\r'/}; }
have_native=yes
if [ "$kind" = wine ] && { [ ! -x "$native_korva" ] || [ ! -x "$native_probe" ]; }; then
  have_native=no
  echo "release: no native korva and probe beside this build; the cross checks are skipped"
fi
cd "$work" || exit 1

# --- keygen -------------------------------------------------------------

capture run_korva keygen -o "$(p "$work/pub")"
check "keygen: exit 0 (got $rc)" "[ $rc -eq 0 ]" "$out"
check "keygen writes pub.pub and pub.key" "[ -f pub.pub ] && [ -f pub.key ]"
if [ "$kind" = native ]; then
  mode=$(stat -c %a pub.key)
  check "keygen: the secret key has mode 600 (got $mode)" "[ '$mode' = 600 ]"
fi
id=$(sed -n '1s/^korva-public-key ecdsa-p256-sha256 \([0-9a-f]\{16\}\)$/\1/p' pub.pub)
check "pub.pub: first line names the scheme and a key id" "[ -n '$id' ]" "$(cat pub.pub)"
point=$(sed -n 2p pub.pub)
check "pub.pub: two lines, the point in 128 hex digits" \
      "[ \$(wc -l <pub.pub) -eq 2 ] && printf '%s' '$point' | grep -qxE '[0-9a-f]{128}'"
want_id=$(python3 -c "import hashlib,sys; print(hashlib.sha256(bytes.fromhex(sys.argv[1])).hexdigest()[:16])" "$point")
check "the key id is the start of SHA-256 of the point ($want_id, got $id)" "[ '$id' = '$want_id' ]"
check "keygen prints the id, never the secret" \
      "printf '%s' \"\$out\" | grep -qF '$id' && ! printf '%s' \"\$out\" | grep -qF \"\$(sed -n 3p pub.key)\""
check "pub.key: first line, the point, the secret" \
      "[ \"\$(sed -n 1p pub.key)\" = 'korva-secret-key ecdsa-p256-sha256 $id' ] && [ \"\$(sed -n 2p pub.key)\" = '$point' ] && sed -n 3p pub.key | grep -qxE '[0-9a-f]{64}'"
cp pub.key pub.key.before
capture run_korva keygen -o "$(p "$work/pub")"
check "keygen over existing files: exit 2 (got $rc), nothing changed" \
      "[ $rc -eq 2 ] && cmp -s pub.key pub.key.before && printf '%s' \"\$out\" | grep -q exists" "$out"
capture run_korva keygen
check "keygen without -o: usage error 2 (got $rc)" "[ $rc -eq 2 ]"

# --- release ------------------------------------------------------------

cat >list.txt <<'EOF'
issue: 42
label: December 2026, "final"
made: 2026-12-20T10:00:00Z
QA1AA QA1MGR
QA2BB Direct only - SASE
QA3CC @ QA3OLD
EOF
# The label holds a quote, which a list cannot: write it without.
sed -i 's/, "final"/ final/' list.txt
run_korva pack "$(p "$work/list.txt")" -o "$(p "$work/stage")" >/dev/null 2>&1
check "the list packs" "[ -f stage/KORMAN.REC ] && [ -f stage/KV42.OVL ]"
capture run_korva release "$(p "$work/stage")" -o "$(p "$work/rel")" --key "$(p "$work/pub.key")"
check "release: exit 0 (got $rc)" "[ $rc -eq 0 ]" "$out"
check "release: the four files and nothing else" \
      "[ \"\$(ls rel | tr '\n' ' ')\" = 'KORMAN.REC KORVA.MAN KORVA.SIG KV42.OVL ' ]" "$(ls -a rel)"
check "release: the pair's files byte for byte" \
      "cmp -s stage/KORMAN.REC rel/KORMAN.REC && cmp -s stage/KV42.OVL rel/KV42.OVL"
size() { wc -c <"$1" | tr -d ' '; }
digest() { sha256sum "$1" | cut -d' ' -f1; }
printf 'korva-release 1\nissue 42\nlabel December 2026 final\nmade 2026-12-20T10:00:00Z\ntool 2.0.0\nfile KORMAN.REC %s %s\nfile KV42.OVL %s %s\nkey %s\n' \
  "$(size stage/KORMAN.REC)" "$(digest stage/KORMAN.REC)" "$(size stage/KV42.OVL)" \
  "$(digest stage/KV42.OVL)" "$id" >want.man
check "KORVA.MAN: the lines worked out here" "cmp -s want.man rel/KORVA.MAN" "$(diff want.man rel/KORVA.MAN)"
check "KORVA.SIG: names the scheme and the key, r and s in 128 hex digits" \
      "[ \"\$(sed -n 1p rel/KORVA.SIG)\" = 'korva-signature ecdsa-p256-sha256 $id' ] && sed -n 2p rel/KORVA.SIG | grep -qxE '[0-9a-f]{128}' && [ \$(wc -l <rel/KORVA.SIG) -eq 2 ]"
check "release: no hidden directory left beside OUT" "[ -z \"\$(ls -A . | grep '^\\.' )\" ]" "$(ls -A .)"

# openssl's own check of a signature: the public key as SubjectPublicKeyInfo
# (the fixed prefix of a P-256 key, then 04 X Y), r and s as DER.
openssl_verifies() { # pub sig message
  python3 - "$1" "$2" "$3" "$work/ossl" <<'PY' || return 1
import base64, sys
pub, sig, message, base = sys.argv[1:]
point = bytes.fromhex(open(pub).read().split("\n")[1])
spki = bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d030107034200") + b"\x04" + point
with open(base + ".pem", "w") as out:
    out.write("-----BEGIN PUBLIC KEY-----\n" + base64.b64encode(spki).decode() +
              "\n-----END PUBLIC KEY-----\n")
raw = bytes.fromhex(open(sig).read().split("\n")[1])
def integer(value):
    value = value.lstrip(b"\x00") or b"\x00"
    if value[0] & 0x80:
        value = b"\x00" + value
    return b"\x02" + bytes([len(value)]) + value
body = integer(raw[:32]) + integer(raw[32:])
open(base + ".der", "wb").write(b"\x30" + bytes([len(body)]) + body)
PY
  openssl dgst -sha256 -verify "$work/ossl.pem" -signature "$work/ossl.der" "$3" >/dev/null 2>&1
}
check "openssl verifies the release's signature" "openssl_verifies pub.pub rel/KORVA.SIG rel/KORVA.MAN"
cp rel/KORVA.MAN tampered.man && sed -i 's/^issue 42$/issue 43/' tampered.man
check "openssl refuses it over other bytes" "! openssl_verifies pub.pub rel/KORVA.SIG tampered.man"
capture run_probe verify "$(p "$work/pub.pub")" "$(p "$work/rel/KORVA.MAN")" "$(p "$work/rel/KORVA.SIG")"
check "this build's probe verifies it (exit $rc)" "[ $rc -eq 0 ]" "$out"
capture run_probe verify "$(p "$work/pub.pub")" "$(p "$work/tampered.man")" "$(p "$work/rel/KORVA.SIG")"
check "this build's probe refuses the tampered manifest (exit $rc)" "[ $rc -eq 1 ]" "$out"

if [ "$kind" = wine ] && [ "$have_native" = yes ]; then
  # korva.exe's signature, checked by OpenSSL natively.
  capture "$native_probe" verify pub.pub rel/KORVA.MAN rel/KORVA.SIG
  check "the native probe verifies korva.exe's release (exit $rc)" "[ $rc -eq 0 ]" "$out"
  capture "$native_probe" verify pub.pub tampered.man rel/KORVA.SIG
  check "the native probe refuses it over other bytes (exit $rc)" "[ $rc -eq 1 ]" "$out"
  # A native key and release, checked by CNG in korva.exe's build.
  "$native_korva" keygen -o native >/dev/null 2>&1
  "$native_korva" release stage -o native-rel --key native.key >/dev/null 2>&1
  capture run_probe verify "$(p "$work/native.pub")" "$(p "$work/native-rel/KORVA.MAN")" "$(p "$work/native-rel/KORVA.SIG")"
  check "korva.exe's build verifies a native release (exit $rc)" "[ $rc -eq 0 ]" "$out"
  check "the native release's manifest equals korva.exe's but for the key" \
        "[ \"\$(sed '\$d' native-rel/KORVA.MAN)\" = \"\$(sed '\$d' rel/KORVA.MAN)\" ]"
  capture run_probe verify "$(p "$work/pub.pub")" "$(p "$work/native-rel/KORVA.MAN")" "$(p "$work/native-rel/KORVA.SIG")"
  check "korva.exe's build refuses a signature of another key (exit $rc)" "[ $rc -eq 1 ]" "$out"
  # A native secret key used by korva.exe, and korva.exe's checked natively.
  capture run_korva release "$(p "$work/stage")" -o "$(p "$work/exe-native-key")" --key "$(p "$work/native.key")"
  check "korva.exe signs with a native key (exit $rc)" "[ $rc -eq 0 ]" "$out"
  capture "$native_probe" verify native.pub exe-native-key/KORVA.MAN exe-native-key/KORVA.SIG
  check "the native probe verifies it (exit $rc)" "[ $rc -eq 0 ]" "$out"
fi

# --- refusals: nothing written ------------------------------------------

refused() { # name out-dir want-text args...
  local name=$1 dir=$2 want=$3
  shift 3
  local out rc
  capture run_korva release "$@"
  check "$name: exit 2 (got $rc)" "[ $rc -eq 2 ]" "$out"
  check "$name: says '$want'" "printf '%s' \"\$out\" | grep -qF -- \"$want\"" "$out"
  check "$name: $dir not made, nothing hidden left" \
        "[ ! -e '$dir' ] && [ -z \"\$(ls -A . | grep '^\\.')\" ]" "$(ls -A .)"
}
cp -r rel rel.before
capture run_korva release "$(p "$work/stage")" -o "$(p "$work/rel")" --key "$(p "$work/pub.key")"
check "release into an existing OUT: exit 2, OUT unchanged" "[ $rc -eq 2 ] && diff -r rel rel.before >/dev/null" "$out"
grep -v '^made:' list.txt >nomade.txt
run_korva pack "$(p "$work/nomade.txt")" -o "$(p "$work/nomade")" >/dev/null 2>&1
refused "a pair without made:" "$work/r1" "made: YYYY-MM-DDTHH:MM:SSZ" \
        "$(p "$work/nomade")" -o "$(p "$work/r1")" --key "$(p "$work/pub.key")"
mkdir damaged && cp stage/* damaged/ && head -c 300 stage/KV42.OVL >damaged/KV42.OVL
refused "a pair that does not check" "$work/r2" "does not check" \
        "$(p "$work/damaged")" -o "$(p "$work/r2")" --key "$(p "$work/pub.key")"
sed '3s/^./0/' pub.key >edited.key
[ "$(sed -n 3p edited.key)" = "$(sed -n 3p pub.key)" ] && sed '3s/^./1/' pub.key >edited.key
refused "a secret key not of its public key" "$work/r3" "does not belong" \
        "$(p "$work/stage")" -o "$(p "$work/r3")" --key "$(p "$work/edited.key")"
refused "a public key given as the secret" "$work/r4" "korva-secret-key" \
        "$(p "$work/stage")" -o "$(p "$work/r4")" --key "$(p "$work/pub.pub")"
refused "no pair in DIR" "$work/r5" "KORMAN.REC" \
        "$(p "$work/nowhere")" -o "$(p "$work/r5")" --key "$(p "$work/pub.key")"
capture run_korva release "$(p "$work/stage")" -o "$(p "$work/r6")"
check "release without --key: usage error 2 (got $rc)" "[ $rc -eq 2 ] && [ ! -e r6 ]" "$out"
refused "--lowest-tool not a version" "$work/r7" "MAJOR.MINOR.PATCH" \
        "$(p "$work/stage")" -o "$(p "$work/r7")" --key "$(p "$work/pub.key")" --lowest-tool 2.1
capture run_korva release "$(p "$work/stage")" -o "$(p "$work/r8")" --key "$(p "$work/pub.key")" --lowest-tool 2.3.10
check "--lowest-tool sets the tool line" "sed -n 5p r8/KORVA.MAN | grep -qx 'tool 2.3.10'"
check "a private secret key: no warning" "! printf '%s' \"\$out\" | grep -q warning" "$out"
if [ "$kind" = native ]; then
  cp pub.key open.key && chmod 644 open.key
  capture run_korva release stage -o r10 --key open.key
  check "a secret key open to others: released, with a warning naming the mode" \
        "[ $rc -eq 0 ] && printf '%s' \"\$out\" | grep -qF 'open.key: the secret key is open to its group and others (mode 0644)'" "$out"
fi
mkdir sub && cd sub && capture run_korva release ../stage -o ../r9/ --key ../pub.key; cd "$work" || exit 1
check "release with relative names and OUT given as 'r9/' (exit $rc)" \
      "[ $rc -eq 0 ] && [ \"\$(ls r9 | tr '\n' ' ')\" = 'KORMAN.REC KORVA.MAN KORVA.SIG KV42.OVL ' ]" "$out"

# --- killed at random moments -------------------------------------------

# A list large enough that a release takes a while; each kill leaves OUT
# whole or absent, and the next release to it cleans up and succeeds.
python3 - >big.txt <<'PY'
print("issue: 7\nlabel: big\nmade: 2026-01-02T03:04:05Z")
for n in range(150000):
    print("QA%dX%s QA%dMGR" % (n % 10, format(n, "05d"), n % 7))
PY
run_korva pack "$(p "$work/big.txt")" -o "$(p "$work/big")" >/dev/null 2>&1
absent=0 whole=0
for round in 1 2 3 4 5 6; do
  rm -rf killed
  # Started directly, so that $! is the program's own process.
  if [ "$kind" = wine ]; then
    "$wine_run" "$korva_bin" release "$(p "$work/big")" -o "$(p "$work/killed")" --key "$(p "$work/pub.key")" >/dev/null 2>&1 &
  else
    "$korva_bin" release "$work/big" -o "$work/killed" --key "$work/pub.key" >/dev/null 2>&1 &
  fi
  pid=$!
  tenths=$((RANDOM % 25 + 1))
  sleep "$((tenths / 10)).$((tenths % 10))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ "$kind" = wine ] && "$wine_run" cmd /c exit >/dev/null 2>&1  # let Wine finish the killed process
  if [ -e killed ]; then
    if [ "$(ls killed | tr '\n' ' ')" = 'KORMAN.REC KORVA.MAN KORVA.SIG KV7.OVL ' ] &&
       run_probe verify "$(p "$work/pub.pub")" "$(p "$work/killed/KORVA.MAN")" "$(p "$work/killed/KORVA.SIG")" >/dev/null 2>&1; then
      whole=$((whole + 1)); pass
    else
      fail "killed release $round: OUT is there but not whole" "$(ls -la killed)"
    fi
  else
    absent=$((absent + 1)); pass
  fi
done
rm -rf killed
capture run_korva release "$(p "$work/big")" -o "$(p "$work/killed")" --key "$(p "$work/pub.key")"
check "a release after the kills: exit 0 (got $rc)" "[ $rc -eq 0 ]" "$out"
sleep 1
check "no hidden directory of a killed release left" "[ -z \"\$(ls -A . | grep '^\\.')\" ]" "$(ls -A .)"
echo "release: 6 releases killed at random moments: $absent left no OUT, $whole a whole one"

# --- info ---------------------------------------------------------------

now=$(date -u +%s)
made=$(date -u -d 2026-12-20T10:00:00Z +%s)
days=$(( (now - made) / 86400 )); [ "$days" -lt 0 ] && days=0
capture run_korva info "$(p "$work/stage")"
check "info: exit 0 (got $rc)" "[ $rc -eq 0 ]" "$out"
for want in "issue:   42" "label:   December 2026 final" "made:    2026-12-20T10:00:00Z ($days day" \
            "source:  packed here" "checks:  ok"; do
  check "info says '$want'" "printf '%s' \"\$out\" | grep -qF -- '$want'" "$out"
done
json_field() { python3 -c "import json,sys; v=json.loads(sys.stdin.read())[sys.argv[1]]; print(json.dumps(v))" "$1"; }
json=$(run_korva info --json "$(p "$work/stage")" | tr -d '\r')
check "info --json: the fields" \
      "[ \"\$(printf '%s' \"\$json\" | json_field issue)\" = 42 ] && [ \"\$(printf '%s' \"\$json\" | json_field made)\" = '\"2026-12-20T10:00:00Z\"' ] && [ \"\$(printf '%s' \"\$json\" | json_field age_days)\" = $days ] && [ \"\$(printf '%s' \"\$json\" | json_field source)\" = '\"packed\"' ] && [ \"\$(printf '%s' \"\$json\" | json_field key)\" = null ] && [ \"\$(printf '%s' \"\$json\" | json_field checks)\" = true ]" "$json"
# A directory installed from the release, as korva update leaves it.
mkdir installed && cp rel/* installed/
printf 'from https://example.org/list/KORVA.MAN\nkey %s\ninstalled 2026-12-21T00:00:00Z\n' "$id" >installed/KORVA.SRC
json=$(run_korva info --json "$(p "$work/installed")" | tr -d '\r')
check "info of an installed release: source, address and key" \
      "[ \"\$(printf '%s' \"\$json\" | json_field source)\" = '\"release\"' ] && [ \"\$(printf '%s' \"\$json\" | json_field address)\" = '\"https://example.org/list/KORVA.MAN\"' ] && [ \"\$(printf '%s' \"\$json\" | json_field key)\" = '\"$id\"' ]" "$json"
cp stage/KORMAN.REC installed/ && printf 'x' >>installed/KORMAN.REC
capture run_korva info "$(p "$work/installed")"
check "info: a catalogue other than the release's is not from the release" \
      "printf '%s' \"\$out\" | grep -qF 'source:  packed here (KORMAN.REC is not the one KORVA.MAN there lists)'" "$out"
json=$(run_korva info --json "$(p "$work/nomade")" | tr -d '\r')
check "info of a pair without made: null made and age" \
      "[ \"\$(printf '%s' \"\$json\" | json_field made)\" = null ] && [ \"\$(printf '%s' \"\$json\" | json_field age_days)\" = null ]" "$json"
capture run_korva info "$(p "$work/damaged")"
check "info of a pair that does not check: exit 2 (got $rc), FAILED" \
      "[ $rc -eq 2 ] && printf '%s' \"\$out\" | grep -q 'checks:  FAILED'" "$out"
capture run_korva info "$(p "$work/nowhere")"
check "info of no pair: exit 2 (got $rc), names KORMAN.REC" \
      "[ $rc -eq 2 ] && printf '%s' \"\$out\" | grep -q KORMAN.REC" "$out"

# --- the time made survives unpack and pack -----------------------------

run_korva unpack "$(p "$work/stage")" -o "$(p "$work/unpacked.txt")" >/dev/null 2>&1
check "unpack writes the made: line back" "grep -qx 'made: 2026-12-20T10:00:00Z' unpacked.txt" "$(head -5 unpacked.txt)"
run_korva pack "$(p "$work/unpacked.txt")" -o "$(p "$work/repacked")" >/dev/null 2>&1
check "packed again, the same overlay byte for byte" "cmp -s stage/KV42.OVL repacked/KV42.OVL"
cd stage && capture run_korva pack "$(p "$work/unpacked.txt")"; cd "$work" || exit 1
check "packing it into the directory that holds it writes nothing (exit $rc)" "[ $rc -eq 0 ] && cmp -s stage/KV42.OVL repacked/KV42.OVL" "$out"

echo "release: $passed passed, $failed failed"
cd / && [ "$failed" -eq 0 ] && rm -rf "$work"
[ "$failed" -eq 0 ]
