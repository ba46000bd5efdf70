#!/usr/bin/env bash
# Benchmark of Ledgra.exe on one million audit rows in SQLite, against the sqlite3 tool running
# the same statements on the same file in the same run. Needs a build (BUILD_DIR, default build).
# Goals: first screen <= 1.5 x (sqlite3 + the viewer's start-up on an empty audit trail), last
# row <= 2 x sqlite3's OFFSET, working set under 100 MB at every step.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
ROWS=${ROWS:-1000000}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
DB=$WORK/audit.db
EMPTY=$WORK/empty.db
SCHEMA="CREATE TABLE AuditTrail(_TimeOfDay TEXT,_Application TEXT,_Username TEXT,_Theme TEXT,
  _Activity TEXT,_Filename TEXT,_P1 TEXT,_P2 TEXT,_Manipulated TEXT);"
sqlite3 "$EMPTY" "$SCHEMA"
sqlite3 "$DB" "$SCHEMA
WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<$ROWS-1)
INSERT INTO AuditTrail SELECT printf('2007%02d%02d %02d:%02d:%02d.%03d', 1+(i/86400)%12,
  1+(i/3600)%28, (i/3600)%24, (i/60)%60, i%60, i%1000), 'App'||(i%7), 'user'||(i%13),
  'Theme'||(i%5), 'Activity number '||i, 'C:\data\file'||(i%1000)||'.dat', 'p1 '||i, 'p2 '||(i*7),
  CASE WHEN i%10=0 THEN 'yes' ELSE '' END FROM c;"
FILTERED=$(sqlite3 "$DB" "SELECT COUNT(*) FROM AuditTrail WHERE (AuditTrail.[_Username]='user7');")

t() { local s e; s=$(date +%s.%N); sqlite3 "$DB" "$1" >/dev/null; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
FIRST_SQL="SELECT COUNT(*) FROM AuditTrail; SELECT * FROM AuditTrail LIMIT 40;"
FILTER_SQL="SELECT COUNT(*) FROM AuditTrail WHERE (AuditTrail.[_Username]='user7');
  SELECT * FROM AuditTrail WHERE (AuditTrail.[_Username]='user7') LIMIT 40;"
LAST_SQL="SELECT * FROM AuditTrail LIMIT 40 OFFSET $((ROWS - 40));"
t "$FIRST_SQL" >/dev/null # warm the page cache for both
cd "$BUILD_DIR/bin"
OUT=$("$ROOT/scripts/wine-session" wine ledgra_bench.exe "$(winepath -w Ledgra.exe 2>/dev/null || echo Ledgra.exe)" \
  "Z:$EMPTY" "Z:$DB" "$ROWS" user7 "$FILTERED" | tr -d '\r')
echo "$OUT"
# The value filter, as the viewer's, is the median of three.
median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
TF=$(t "$FIRST_SQL"); TL=$(t "$LAST_SQL")
TV=$(median3 "$(t "$FILTER_SQL")" "$(t "$FILTER_SQL")" "$(t "$FILTER_SQL")")
printf 'sqlite3: first screen %.4f s, value filter (median of 3) %.4f s, last row (OFFSET) %.4f s\n' "$TF" "$TV" "$TL"
val() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$OUT"; }
VE=$(val empty); VF=$(val first); VV=$(val filter); VL=$(val last)
printf 'first screen %.3f s, goal <= 1.5 x (%.4f + %.3f) = %.3f s\n' "$VF" "$TF" "$VE" "$(echo "1.5 * ($TF + $VE)" | bc -l)"
VC=$(val filter_after_close)
printf 'value filter (median of 3) %.3f s = %.2f x sqlite3 (after the dialog closed %.3f s = %.2f x)\n' "$VV" \
  "$(echo "$VV / $TV" | bc -l)" "$VC" "$(echo "$VC / $TV" | bc -l)"
printf 'last row %.3f s, goal <= 2 x %.4f = %.3f s\n' "$VL" "$TL" "$(echo "2 * $TL" | bc -l)"
