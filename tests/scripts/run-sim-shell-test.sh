#!/usr/bin/env bash
# scripts/run-sim --alone as a user meets it on a terminal, with the binaries
# the build made (its --launch-alone half, which --alone runs after building):
# the shell beside the simulator takes typed commands, `ostrel` on its PATH
# answers, `exit` ends the shell and the simulator with it; a command given
# in its place reads the terminal too (as `ostrel` does for a password).
# The terminal is a pseudo-terminal of `script`, whose standard input takes
# what the test types. Every wait is bounded.
# Runs in a network namespace of its own (the simulator takes the device's
# fixed ports). Usage: run-sim-shell-test.sh RUN_SIM SIMULATOR OSTREL_DIR
set -uo pipefail
run_sim=$1
simulator=$2
cli_dir=$3
work=$(mktemp -d)
failures=0
session=
trap 'end_session; rm -rf "$work"' EXIT
trap '' PIPE # a session that ended early is a failure named below, not a signal

fail() {
  echo "FAIL ($case): $*" >&2
  failures=$((failures + 1))
}

# After a case: on a failure, what its terminal showed, and the end.
case_done() {
  end_session
  [ "$failures" -eq 0 ] && return
  echo "--- the terminal of $case:" >&2
  cat -v "$work/terminal" >&2
  exit 1
}

serving() {
  (exec 3<>/dev/tcp/127.0.0.1/9761) 2>/dev/null
}

not_serving() {
  ! serving
}

# Polls until the command holds, for 30 s at most (a loaded machine).
eventually() {
  local deadline=$((SECONDS + 30))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# A line of the terminal matches (an extended regular expression); the
# terminal also echoes what is typed, so a test looks for what only the
# answer holds.
shown() {
  grep -qE -- "$1" "$work/terminal"
}

# Starts run-sim's second half with ARGS on a terminal of its own. HOME is
# an empty folder: no start-up file of the machine's user changes the shell.
start_session() {
  rm -f "$work/terminal" "$work/keys"
  mkfifo "$work/keys"
  HOME=$work script --quiet --flush --return \
    --command "$(printf '%q ' "$run_sim" --launch-alone "$simulator" "$cli_dir" "$@")" \
    /dev/null <"$work/keys" >"$work/terminal" 2>&1 &
  session=$!
  exec 3>"$work/keys"
}

# Whatever is left ends here: the terminal's session (script starts it in
# a session of its own), then script.
end_session() {
  exec 3>&-
  [ -n "$session" ] || return 0
  local leader
  for leader in $(pgrep -P "$session"); do pkill -KILL -s "$leader"; done
  kill -KILL "$session" 2>/dev/null
  wait "$session" 2>/dev/null
  session=
}

type_line() {
  printf '%s\n' "$1" >&3 2>/dev/null
}

# Waits for the session to end; sets `status`.
session_ends() {
  eventually gone || return 1
  wait "$session"
  status=$?
  session=
}

gone() {
  [ ! -e "/proc/$session" ] || grep -q '^State:.*Z' "/proc/$session/status" 2>/dev/null
}

case="the shell"
start_session
if ! eventually shown "device ID 1 at 127\.0\.0\.1"; then
  fail "the simulator did not come up"
else
  type_line 'ostrel --net 127.0.0.1 info; echo "info" "ended" $?'
  eventually shown "info ended [0-9]" || fail "the shell took no command"
  shown "info ended 0" || fail "ostrel info did not succeed"
  shown "Processor: +Ostrel" || fail "ostrel info printed no processor"
  # Ctrl+C stops the command the shell runs, and the shell goes on.
  type_line 'sleep 61; echo "slept" "on"'
  eventually pgrep -fx "sleep 61" >/dev/null || fail "the shell did not run the command"
  printf '\003' >&3 2>/dev/null
  type_line 'echo "after" "ctrl-c"'
  eventually shown "after ctrl-c" || fail "Ctrl+C did not stop the shell's command"
  shown "slept on" && fail "the shell's command ran on after Ctrl+C"
  type_line 'exit 7'
  if ! session_ends; then
    fail "exit did not end the session"
  else
    [ "$status" -eq 7 ] || fail "status $status, not the shell's 7"
    eventually not_serving || fail "the simulator outlived the shell"
  fi
fi
case_done

# A command in the shell's place that reads the terminal, as `ostrel` reads a
# password: standard input is the terminal, and /dev/tty opens.
case="a command that reads the terminal"
start_session bash -c 'test -t 0 || exit 9; read -r line </dev/tty; echo "read <$line>"'
if ! eventually shown "device ID 1 at 127\.0\.0\.1"; then
  fail "the simulator did not come up"
else
  type_line 'secret'
  eventually shown "read <secret>" || fail "the command did not read what was typed"
  if ! session_ends; then
    fail "the command did not end"
  else
    [ "$status" -eq 0 ] || fail "status $status"
    eventually not_serving || fail "the simulator outlived the command"
  fi
fi
serving && fail "the simulator's port is still open"
case_done
echo "run-sim: the shell beside the simulator takes what is typed"
