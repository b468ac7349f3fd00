#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korva harvest on hand-written logs and spot lines (fixtures/harvest):
# the list and the summary worked out by hand (expected/harvest), the merge
# into a base list and its diff, --min-count, the inputs that stop a run
# with nothing written, and the round trip harvest -> pack -> korva adif.
#
# Usage: harvest_test.sh KIND SOURCE_DIR WORK_DIR --fixture CMD... --korva CMD...
set -u
. "$(dirname "$0")/tool_test_prelude.sh"
fx=$src/fixtures/harvest exp=$src/expected/harvest
cp "$fx"/* "$work"/ && cd "$work" || exit 1

# Runs korva in the work folder with relative names (as korva.exe sees
# them too); out.n and err.n are its outputs without CRs.
run() {
  "${korva[@]}" "$@" >out.raw 2>err.raw
  rc=$?
  tr -d '\r' <out.raw >out.n
  tr -d '\r' <err.raw >err.n
}
same() { # name expected-file actual-file
  if cmp -s "$2" "$3"; then pass; else fail "$1" "$(diff "$2" "$3")"; fi
}

# The whole harvest: malformed input skipped and named, status 2, list written.
run harvest log1.adi log2.adi truncated.adi --spots spots.txt -o list.txt --issue 5 --label Test
[ "$rc" -eq 2 ] && pass || fail "harvest: status $rc, not 2"
same "harvest: the list" "$exp/list.txt" list.txt
same "harvest: the summary" "$exp/summary.txt" err.n
# A log from standard input is read byte for byte, as a named one; a
# directory named as a log stops the run, named.
run harvest - log2.adi truncated.adi --spots spots.txt -o stdin-list.txt --issue 5 --label Test <log1.adi
[ "$rc" -eq 2 ] && pass || fail "harvest from standard input: status $rc, not 2"
same "harvest from standard input: the list" "$exp/list.txt" stdin-list.txt
mkdir -p a-directory
run harvest a-directory -o dir-list.txt
[ "$rc" -eq 2 ] && [ ! -e dir-list.txt ] && grep -q "a-directory: is a directory" err.n && pass ||
  fail "harvest of a directory refused" "$(cat err.n)"

# Merged into a base list: the diff on standard output, the merged list.
run harvest log1.adi log2.adi --spots spots.txt --base base.txt --diff -o merged.txt
same "merge: the diff" "$exp/diff.txt" out.n
if tail -n 1 err.n | grep -qx "korva harvest: base base.txt: 4 new callsigns, 1 changed route, 1 confirmed route, 1 conflict with the base"; then
  pass
else
  fail "merge: the base summary" "$(tail -n 2 err.n)"
fi
grep -qx "korva harvest: conflict with the base: T32AB: base 'LOTW' (line 7), harvest N7XYZ (2 QSOs, 1 log, 2020-01-01..2022-02-02)" err.n &&
  pass || fail "merge: the conflict named" "$(cat err.n)"
# The merged list is the diff's new side.
{ sed -n '/^[ +]/s/^.//p' "$exp/diff.txt" | tail -n +2; } >merged.expected
same "merge: the merged list" merged.expected merged.txt
# Its data directory as the base: what the harvest adds again is confirmed.
"${korva[@]}" pack merged.txt -o merged-dir >/dev/null 2>&1 || fail "merge: pack of the merged list"
run harvest log2.adi --base merged-dir -o again.txt
grep -q "base merged-dir: 0 new callsigns, 0 changed routes, 2 confirmed routes, 1 conflict with" err.n &&
  pass || fail "merge: a data directory as the base" "$(cat err.n)"

# Merging the same harvest again changes nothing but the issue.
run harvest log1.adi log2.adi --spots spots.txt --base merged.txt --diff
printf -- '--- merged.txt\n+++ (harvest)\n@@ -1,5 +1,5 @@\n # A hand-kept list\n-issue: 8\n+issue: 9\n label: Base list\n \n VP2ETN       JN1RVS\n' >again.expected
same "merge again: only the issue" again.expected out.n
# A base an earlier harvest wrote: a changed route takes its evidence
# comment and its "also via" comment with it.
run harvest log2.adi --base base-harvested.txt --diff
same "merge: an earlier harvest's comments" "$exp/diff-harvested.txt" out.n

# --min-count 2: only the routes seen twice or more.
run harvest log1.adi log2.adi --spots spots.txt -o min.txt --min-count 2
printf 'T32AB        N7XYZ\nVP2ETN       JN1RVS\n' >min.expected
grep -v '^#' min.txt | grep -v '^$' | grep -v ':' >min.routes
same "--min-count 2" min.expected min.routes
grep -q "7 routes below --min-count" err.n && pass || fail "--min-count: counted" "$(cat err.n)"

# Inputs that stop the run: nothing written, an old output left as it was.
echo "old" >kept.txt
for bad in "no-such.adi" "spots.txt" ; do
  run harvest log1.adi "$bad" -o kept.txt
  if [ "$rc" -eq 2 ] && [ "$(cat kept.txt)" = old ] && grep -q "nothing written" err.n; then
    pass
  else
    fail "unreadable log $bad: status $rc" "$(cat err.n)"
  fi
done
run harvest log1.adi -o log1.adi
[ "$rc" -eq 2 ] && cmp -s log1.adi "$fx/log1.adi" && pass || fail "-o over an input refused"
run harvest log2.adi --base merged-dir -o merged-dir/KORMAN.REC
[ "$rc" -eq 2 ] && grep -q "is a data file of merged-dir" err.n && pass ||
  fail "-o over a data file of the base refused" "$(cat err.n)"
run harvest log1.adi log1.adi -o twice.txt
[ "$rc" -eq 2 ] && [ ! -e twice.txt ] && pass || fail "one log given twice refused"
# A log after --spots reads as lines of no spot: said, not passed over.
run harvest --spots spots.txt log1.adi -o mistaken.txt
grep -qx "korva harvest: warning: log1.adi: no spot line in its 11 lines" err.n &&
  pass || fail "a log read as spots: no warning" "$(cat err.n)"
run harvest --diff log1.adi
[ "$rc" -eq 2 ] && pass || fail "--diff without --base refused"

# The round trip: the list packed, korva adif fills every QSO whose
# QSL_VIA the harvest saw with its manager: the station's first route, or
# the dated route of the QSO's date where adif chooses by date. The logs'
# own QSL_VIA fields are renamed first (same length), so that what adif
# writes comes from the list alone, whether or not adif replaces a
# QSL_VIA already there. It relies on `adif --dir DIR IN -o OUT` only.
run harvest log1.adi log2.adi -o trip.txt
"${korva[@]}" pack trip.txt -o trip-dir >/dev/null 2>&1 || fail "round trip: pack"
for log in log1 log2; do
  sed 's/<QSL_VIA:/<OLD_VIA:/g; s/<qsl_via:/<old_via:/g' "$log.adi" >"$log.bare.adi"
  "${korva[@]}" adif --dir "$(path_for "$work/trip-dir")" "$log.bare.adi" -o "$log.filled.adi" \
    2>/dev/null || fail "round trip: adif of $log"
  if python3 - "$log.filled.adi" trip.txt <<'PY'
import re, sys
# The list: each station's routes in order, as (manager, first, last) with
# the period of a dated route ("" for an open end).
routes = {}
for line in open(sys.argv[2]):
    words = line.split()
    if not words or line.startswith('#') or ':' in words[0]:
        continue
    period = re.search(r'\[(from |until )?([0-9-]*)(?:\.\.([0-9-]*))?\]', line)
    first = last = ''
    if period:
        kind, a, b = period.groups()
        if kind == 'from ': first = a
        elif kind == 'until ': last = a
        else: first, last = a, b
    routes.setdefault(words[0], []).append((words[1], first, last))
log = open(sys.argv[1], 'rb').read().decode('latin-1')
bad = 0
for record in re.split(r'(?i)<eor>', log)[:-1]:
    fields = {}
    for m in re.finditer(r'<([A-Za-z_]+):(\d+)(?::[^>]*)?>', record):
        fields.setdefault(m.group(1).upper(), record[m.end():m.end() + int(m.group(2))])
    call = fields.get('CALL', '').strip().upper()
    date = fields.get('QSO_DATE', '')
    date = '%s-%s-%s' % (date[:4], date[4:6], date[6:8])
    via = fields.get('QSL_VIA')
    if call in routes and 'OLD_VIA' in fields:
        # The first route (a lookup without a date), or the one whose
        # period holds the QSO's date (a lookup with it).
        allowed = {routes[call][0][0]}
        allowed |= {m for m, a, b in routes[call] if (a or b) and (not a or a <= date)
                    and (not b or date <= b)}
        if via is None or via.split()[0] not in allowed:
            print('%s %s: QSL_VIA %r, expected one of %s' % (call, date, via, sorted(allowed)))
            bad += 1
    elif call not in routes and via is not None:
        print('%s: QSL_VIA %r set, but not harvested' % (call, via))
        bad += 1
sys.exit(1 if bad else 0)
PY
  then pass; else fail "round trip: $log"; fi
done

echo "harvest: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
