#!/usr/bin/env bash
# Benchmark of the viewer's data path on one million audit rows in SQLite, against the sqlite3
# tool running the same statements on the same file. Needs a build (BUILD_DIR, default build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
DB=$WORK/audit.db
sqlite3 "$DB" "CREATE TABLE AuditTrail(_TimeOfDay TEXT,_Application TEXT,_Username TEXT,_Theme TEXT,_Activity TEXT,
  _Filename TEXT,_P1 TEXT,_P2 TEXT,_Manipulated TEXT);
WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<999999)
INSERT INTO AuditTrail SELECT printf('2007%02d%02d %02d:%02d:%02d.%03d', 1+(i/86400)%12, 1+(i/3600)%28, (i/3600)%24,
  (i/60)%60, i%60, i%1000), 'App'||(i%7), 'user'||(i%13), 'Theme'||(i%5), 'Activity number '||i,
  'C:\data\file'||(i%1000)||'.dat', 'p1 '||i, 'p2 '||(i*7), CASE WHEN i%10=0 THEN 'yes' ELSE '' END FROM c;"
cd "$BUILD_DIR/bin"
OUT=$("$ROOT/scripts/wine-session" wine ledgra_bench.exe "Z:$DB" "Z:$WORK/stmts" | tr -d '\r')
echo "$OUT"
t() { local s e; s=$(date +%s.%N); sqlite3 "$DB" < "$1" >/dev/null; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
t "$WORK/stmts-first.sql" >/dev/null # warm the page cache like the viewer run did
TF=$(t "$WORK/stmts-first.sql"); TV=$(t "$WORK/stmts-filter.sql")
VF=$(sed -n 's/.*first=\([0-9.]*\).*/\1/p' <<<"$OUT"); VV=$(sed -n 's/.*filter=\([0-9.]*\).*/\1/p' <<<"$OUT")
printf 'sqlite3: first screen %.4f s, value filter %.4f s\n' "$TF" "$TV"
printf 'ratio viewer/sqlite3: first screen %.2f, value filter %.2f\n' "$(echo "$VF / $TF" | bc -l)" "$(echo "$VV / $TV" | bc -l)"
