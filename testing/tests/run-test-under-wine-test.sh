#!/bin/sh
# Tests scripts/run-test-under-wine, inside the Wine session, with runner_probe in place of a test
# program: run-test-under-wine-test.sh <wrapper> <runner_probe.exe>
# TMPDIR stays as the session has it: Wine keeps its server's socket under it, and a program
# started with another one would get a wineserver of its own.
wrapper=$1
probe=$2
tmp=${TMPDIR:-/tmp}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
cases=0

check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi
}
# Each run gets a tag of its own, which the probe prints in its first line: it marks the probe's
# processes among the machine's and the wrapper's temporary file among other runs' files.
start_wrapper() {
  cases=$((cases + 1))
  tag=wrapper-test-$$-$cases
  t0=$(date +%s)
  "$wrapper" "$@" "$tag" >"$work/out" 2>&1 &
  wrapper_pid=$!
}
finish_wrapper() {
  wait "$wrapper_pid"
  rc=$?
  elapsed=$(($(date +%s) - t0))
  sed 's/^/  | /' "$work/out"
}
temp_file() { grep -lF -- "$tag" "$tmp"/run-test-under-wine.* 2>/dev/null; }
# Until the wrapper's temporary file holds the probe's second line (or 30 s have passed).
wait_for_second_line() {
  i=0
  until file=$(temp_file) && grep -q 'line 2' "$file"; do
    i=$((i + 1))
    [ "$i" -gt 600 ] && return 1
    sleep 0.05
  done
}
# The probe's Windows process id, from the wrapper's temporary file while the probe runs.
windows_pid() {
  file=$(temp_file) && tr -d '\r' <"$file" | sed -n 's/^runner probe: line 2, pid \([0-9]*\)$/\1/p'
}
windows_processes() { wine "$probe" list </dev/null 2>/dev/null | tr -d '\r' >"$1"; }
# Nothing of the probe is left: no Unix process with the tag, no Windows process of its pid.
check_probe_gone() {
  check "$1: no process of the probe left" '! ps -e -o args= | grep -F -- "$tag" | grep -qv grep'
  windows_processes "$work/after"
  check "$1: the probe's Windows process $winpid is gone from Wine's list" \
    '[ -s "$work/after" ] && ! grep -qx "$winpid runner_probe.exe" "$work/after"'
  check "$1: no temporary file left" '[ -z "$(temp_file)" ]'
}

# A program that hangs is ended at the deadline, and the log shows what it printed up to then.
deadline=8
start_wrapper --gtest --deadline $deadline "$probe" hang
check "hang: the probe printed into the wrapper's temporary file" wait_for_second_line
winpid=$(windows_pid)
windows_processes "$work/before"
check "hang: Wine lists the probe as process $winpid" \
  '[ -n "$winpid" ] && grep -qx "$winpid runner_probe.exe" "$work/before"'
finish_wrapper
check "hang: the run fails" '[ "$rc" -ne 0 ] && [ "$rc" -ne 77 ]'
check "hang: it ends at the deadline ($elapsed s)" \
  '[ "$elapsed" -ge $((deadline - 1)) ] && [ "$elapsed" -le $((deadline + 2)) ]'
check "hang: the log shows the lines printed before the hang" \
  'grep -q "^runner probe: line 1" "$work/out" && grep -q "^runner probe: line 2" "$work/out"'
check "hang: the log says it ran out of time and after how long" \
  'grep -q "runner_probe.exe ran out of time after $deadline s" "$work/out"'
check_probe_gone hang
# The session's own processes are untouched: the wineserver answers, its services and the
# program that keeps the desktop keep their pids.
grep -E ' (services|rpcss|session_desktop)\.exe$' "$work/before" >"$work/session"
check "hang: the session's processes are all still there" \
  '[ -s "$work/session" ] && ! grep -vxF -f "$work/after" "$work/session"'

# The wrapper stopped from outside ends the program too, shows its output and leaves no file.
start_wrapper --gtest --deadline 60 "$probe" hang
check "stopped: the probe printed into the wrapper's temporary file" wait_for_second_line
winpid=$(windows_pid)
t0=$(date +%s)
kill -TERM "$wrapper_pid"
finish_wrapper
check "stopped: the run fails at once ($elapsed s)" '[ "$rc" -eq 143 ] && [ "$elapsed" -le 5 ]'
check "stopped: the log shows the output and the signal" \
  'grep -q "^runner probe: line 2" "$work/out" && grep -q "stopped by SIGTERM" "$work/out"'
check_probe_gone stopped

# A program that ends in time keeps its verdict: exit code, GoogleTest's summary, one restart
# of a program that ended before its first line; with or without a deadline.
while IFS='|' read -r options probe_args expected_rc expected_line; do
  case=$(echo $options $probe_args)
  # shellcheck disable=SC2086
  start_wrapper $options "$probe" $probe_args
  finish_wrapper
  check "$case: verdict $expected_rc ($rc)" '[ "$rc" -eq "$expected_rc" ]'
  check "$case: the log shows '$expected_line'" 'grep -qF -- "$expected_line" "$work/out"'
  check "$case: no temporary file left" '[ -z "$(temp_file)" ]'
done <<EOF
--deadline 60|exit 0|0|runner probe: line 2
--deadline 60|exit 5|5|runner probe: line 2
|exit 5|5|runner probe: line 2
--deadline 60|quiet 6|6|ended with code 6 before its first line; starting it again
--gtest --deadline 60|exit 0|1|no GoogleTest summary
EOF

exit $failed
