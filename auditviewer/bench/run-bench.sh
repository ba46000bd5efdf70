#!/usr/bin/env bash
# Benchmark of Ledgra.exe on audit trails of 10^6 and 10^7 rows in SQLite, against the sqlite3
# tool on the same statements and the same file. The two take turns (RUNS turns each, medians),
# so both see the same load on the machine. Needs a build (BUILD_DIR, default build). Prints one
# "RESULT | ..." line per comparison (format in scripts/bench):
#   first screen <= 1.5 x (a sqlite3 process + the viewer's start-up on an empty audit trail);
#   value filter, OK in the filter dialog to the repainted list in the running viewer, <= 2 x
#     sqlite3's statement time (.timer on) for the COUNT(*) with the same WHERE plus the first
#     40 rows, each after the value list's GROUP BY as in the viewer; with the steps of the
#     viewer's time (statements through its recordsets, the same as plain ODBC calls, the
#     list's repaint, closing the dialog, the rest) and, as an extra line, against a whole
#     sqlite3 process;
#   the same value filter taken after End and with the list in its middle, each <= 2 x the same
#     statement time, with their steps (closing the dialog, the repaint, the rest);
#   last row <= 2 x a sqlite3 process reading the last 40 rows with OFFSET;
#   working set under 100 MB at every step.
# ROWS="1000000" runs one size only; RUNS sets the turns (default 3).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
export RUNS=${RUNS:-3}
SCHEMA="CREATE TABLE AuditTrail(_TimeOfDay TEXT,_Application TEXT,_Username TEXT,_Theme TEXT,
  _Activity TEXT,_Filename TEXT,_P1 TEXT,_P2 TEXT,_Manipulated TEXT);"
VALUES_SQL="SELECT AuditTrail.[_Username] FROM AuditTrail GROUP BY AuditTrail.[_Username];"

# Wall time of a whole sqlite3 process running the statements.
t() { local s e; s=$(date +%s.%N); sqlite3 "$DB" "$1" >/dev/null; e=$(date +%s.%N); echo "$e - $s" | bc -l | awk '{ printf "%.4f", $1 }'; }
median() { sort -g | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else printf "%.4f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
calc() { echo "$1" | bc -l | awk '{ printf "%.4f", $1 }'; }

# Inside the Wine session: the turns on one file. Each turn runs the viewer once, then sqlite3.
if [ "${1:-}" = --turns ]; then
  EMPTY=$2 DB=$3 ROWS=$4 FILTERED=$5
  cd "$BUILD_DIR/bin"
  EXE=$(winepath -w Ledgra.exe 2>/dev/null || echo Ledgra.exe)
  t "SELECT COUNT(*) FROM AuditTrail;" >/dev/null # the file in the page cache for both
  for ((turn = 1; turn <= RUNS; turn++)); do
    OUT=$(wine ledgra_bench.exe "$EXE" "Z:$EMPTY" "Z:$DB" "$ROWS" user7 "$FILTERED" 1 | tr -d '\r')
    echo "$OUT" | sed "s/^RESULT /RESULT turn=$turn /"
    # The reference runs the statements the viewer sent, in a running sqlite3: the value list's
    # statement (untimed, as the dialog's), then the count and the first rows.
    COUNT_SQL=$(sed -n 's/^count statement: //p' <<<"$OUT")
    LIST_SQL=$(sed -n 's/^list statement: //p' <<<"$OUT")
    ROWS_SQL="${LIST_SQL%;} LIMIT 40;"
    TS=$(printf '.timer on\n%s\n%s\n%s\n' "$VALUES_SQL" "$COUNT_SQL" "$ROWS_SQL" | sqlite3 "$DB" |
      sed -n 's/^Run Time: real \([0-9.]*\).*/\1/p' | awk 'NR == 2 { c = $1 } NR == 3 { printf "%.4f", c + $1 }')
    TF=$(t "SELECT COUNT(*) FROM AuditTrail; SELECT * FROM AuditTrail LIMIT 40;")
    TV=$(t "$COUNT_SQL $ROWS_SQL")
    TL=$(t "SELECT * FROM AuditTrail LIMIT 40 OFFSET $((ROWS - 40));")
    echo "sqlite3: statement time (count + first 40 rows) $TS s; whole processes: first screen $TF s, value filter $TV s, last row (OFFSET) $TL s"
    echo "SQLITE turn=$turn statement=$TS first=$TF filter=$TV last=$TL"
  done
  exit 0
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
EMPTY=$WORK/empty.db
sqlite3 "$EMPTY" "$SCHEMA"
for ROWS in ${ROWS:-1000000 10000000}; do
  LABEL="10^$(awk -v n="$ROWS" 'BEGIN { printf "%d", log(n) / log(10) + 0.5 }')"
  DB=$WORK/audit-$ROWS.db
  sqlite3 "$DB" "$SCHEMA
WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<$ROWS-1)
INSERT INTO AuditTrail SELECT printf('2007%02d%02d %02d:%02d:%02d.%03d', 1+(i/86400)%12,
  1+(i/3600)%28, (i/3600)%24, (i/60)%60, i%60, i%1000), 'App'||(i%7), 'user'||(i%13),
  'Theme'||(i%5), 'Activity number '||i, 'C:\data\file'||(i%1000)||'.dat', 'p1 '||i, 'p2 '||(i*7),
  CASE WHEN i%10=0 THEN 'yes' ELSE '' END FROM c;"
  FILTERED=$(sqlite3 "$DB" "SELECT COUNT(*) FROM AuditTrail WHERE (AuditTrail.[_Username]='user7');")
  echo "== $LABEL rows ($ROWS), $FILTERED of user7; load $(cut -d' ' -f1-3 /proc/loadavg)"
  OUT=$("$ROOT/scripts/wine-session" "$0" --turns "$EMPTY" "$DB" "$ROWS" "$FILTERED")
  grep -v '^RESULT \|^SQLITE ' <<<"$OUT"

  # Medians over the turns.
  ours() { grep '^RESULT turn=' <<<"$OUT" | grep -o " $1=[-0-9.]*" | cut -d= -f2 | median; }
  ref() { grep '^SQLITE turn=' <<<"$OUT" | grep -o " $1=[-0-9.]*" | cut -d= -f2 | median; }
  VE=$(ours empty) VF=$(ours first) VV=$(ours filter) VC=$(ours filter_close)
  VR=$(ours filter_repaint) VS=$(ours statements) VO=$(ours odbc) VL=$(ours last)
  WF=$(ours ws_first) WV=$(ours ws_filter) WL=$(ours ws_last) WP=$(ours ws_peak)
  TS=$(ref statement) TF=$(ref first) TV=$(ref filter) TL=$(ref last)
  REST=$(ours filter_rest)
  VE_F=$(ours filter_end) VE_C=$(ours filter_end_close) VE_R=$(ours filter_end_repaint) VE_REST=$(ours filter_end_rest)
  VM_F=$(ours filter_mid) VM_C=$(ours filter_mid_close) VM_R=$(ours filter_mid_repaint) VM_REST=$(ours filter_mid_rest)
  FILTER="value filter _Username='user7' at $LABEL rows ($FILTERED found)"
  STEP="value filter at $LABEL rows, step:"
  TURNS="median of $RUNS turns"
  REF="sqlite3 statement time (.timer on): COUNT(*) with the same WHERE + the first 40 rows, after the value list's GROUP BY, $TURNS"
  echo "RESULT | first screen at $LABEL rows, whole processes | Ledgra.exe started on the file until the list and its count are painted, $TURNS | $VF s | a sqlite3 process (COUNT(*), first 40 rows) + the viewer's start-up on an empty trail ($VE s) | $(calc "$TF + $VE") s | $WF MB | - | 1.5"
  echo "RESULT | $FILTER, in the running programs | Ledgra.exe: OK in the filter dialog to the repainted list, $TURNS | $VV s | $REF | $TS s | $WV MB | - | 2"
  echo "RESULT | $STEP statements sent (in-process: count, list statement, first 40 rows' cells through the viewer's recordsets) | the viewer's AuditRecordset, $TURNS | $VS s | $REF | $TS s | - | - | -"
  echo "RESULT | $STEP ODBC calls (the same statements as plain ODBC calls, in-process) | SQLExecDirect, SQLFetch, SQLGetData, $TURNS | $VO s | $REF | $TS s | - | - | -"
  echo "RESULT | $STEP repaint of the filtered list (invalidated and painted again in the running viewer) | Ledgra.exe, $TURNS | $VR s | - | - | - | - | -"
  echo "RESULT | $STEP closing the filter dialog | Ledgra.exe, $TURNS | $VC s | - | - | - | - | -"
  echo "RESULT | $STEP the rest (count into the list, scroll bars, headings, status bar: the turn's total - statements - repaint - closing) | Ledgra.exe, $TURNS | $REST s | - | - | - | - | -"
  for AT in end mid; do
    if [ $AT = end ]; then
      WHERE="after End (the list at its last row)" F=$VE_F C=$VE_C R=$VE_R RS=$VE_REST
    else
      WHERE="with the list in its middle (row $((ROWS / 2)) made visible)" F=$VM_F C=$VM_C R=$VM_R RS=$VM_REST
    fi
    echo "RESULT | $FILTER $WHERE, in the running programs | Ledgra.exe: OK in the filter dialog to the repainted list (shown from its first row), $TURNS | $F s | $REF | $TS s | - | - | 2"
    AT_STEP="value filter at $LABEL rows $WHERE, step:"
    echo "RESULT | $AT_STEP closing the filter dialog | Ledgra.exe, $TURNS | $C s | - | - | - | - | -"
    echo "RESULT | $AT_STEP repaint of the filtered list | Ledgra.exe, $TURNS | $R s | - | - | - | - | -"
    echo "RESULT | $AT_STEP the rest (the turn's total - the statements as replayed in the same turn - repaint - closing) | Ledgra.exe, $TURNS | $RS s | - | - | - | - | -"
  done
  echo "RESULT | $FILTER against a whole sqlite3 process (start included; extra) | Ledgra.exe: OK in the filter dialog to the repainted list, $TURNS | $VV s | a sqlite3 process: COUNT(*) with the same WHERE + the first 40 rows, $TURNS | $TV s | $WV MB | - | -"
  echo "RESULT | last row at $LABEL rows (End key until painted) | Ledgra.exe in the running viewer, $TURNS | $VL s | a sqlite3 process: the last 40 rows with OFFSET, $TURNS | $TL s | $WL MB | - | 2"
  echo "RESULT | peak working set at $LABEL rows (goal under 100 MB) | Ledgra.exe over all steps, $TURNS | - | - | - | $WP MB | - | -"
  rm -f "$DB"
done
