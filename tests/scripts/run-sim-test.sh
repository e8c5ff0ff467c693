#!/usr/bin/env bash
# scripts/run-sim's launch, with a stand-in for the editor: the simulator
# comes up beside it and never outlives it, whether the editor exits, crashes,
# is stopped with Ctrl+C or its launching shell is killed outright.
# Runs in a network namespace of its own (the simulator takes the device's
# fixed ports). Usage: run-sim-test.sh RUN_SIM SIMULATOR
set -uo pipefail
run_sim=$1
simulator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set -m  # each launch in a process group of its own, as in a terminal
failures=0

fail() {
  echo "FAIL ($case): $*" >&2
  failures=$((failures + 1))
}

# The stand-in editor: waits for the simulator's TCP port, notes the
# simulator's process (its brother: a child of the launching shell), says it
# is up, then exits, crashes or waits as told.
stand_in='
  for _ in $(seq 600); do
    (exec 3<>/dev/tcp/127.0.0.1/9761) 2>/dev/null && break
    sleep 0.05
  done
  for stat in /proc/[0-9]*/stat; do
    read -r pid comm _ parent _ 2>/dev/null <"$stat" || continue
    [ "$parent" = "$PPID" ] && [ "$comm" = "(ostrel-devsim)" ] && echo "$pid" > "$2/simulator"
  done
  echo $$ > "$2/editor"
  case $1 in
    exit) exit 3 ;;
    crash) kill -SEGV $$ ;;
    wait) exec sleep 30 ;;
  esac'

alive() {
  [ -n "$1" ] && [ -e "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null
}

# Waits up to 30 s (a loaded machine, a sanitizer build) for a file the stand-in writes.
await() {
  for _ in $(seq 600); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

for case in exit crash interrupt killed; do
  rm -f "$work/simulator" "$work/editor"
  mode=wait
  [ "$case" = exit ] || [ "$case" = crash ] && mode=$case
  "$run_sim" --launch "$simulator" bash -c "$stand_in" stand-in "$mode" "$work" &
  launch=$!
  await "$work/editor" || fail "the stand-in editor did not start"
  await "$work/simulator" || fail "no simulator beside the editor"
  case $case in
    interrupt) kill -INT -- "-$launch" ;;  # Ctrl+C: the whole group
    killed) kill -KILL "$launch" ;;          # no trap runs
  esac
  wait "$launch"
  status=$?
  case $case in
    exit) [ "$status" -eq 3 ] || fail "status $status, not the editor's 3" ;;
    crash) [ "$status" -eq $((128 + 11)) ] || fail "status $status, not the editor's crash" ;;
  esac
  simulator_pid=$(cat "$work/simulator" 2>/dev/null)
  for _ in $(seq 100); do
    alive "$simulator_pid" || break
    sleep 0.05
  done
  if alive "$simulator_pid"; then
    fail "the simulator (pid $simulator_pid) outlived the editor"
    kill -TERM "$simulator_pid" 2>/dev/null
  fi
  editor_pid=$(cat "$work/editor" 2>/dev/null)
  if [ "$case" = interrupt ] && alive "$editor_pid"; then
    fail "the editor still runs after Ctrl+C"
  fi
  kill -TERM "$editor_pid" 2>/dev/null  # the killed launch leaves it behind
  (exec 3<>/dev/tcp/127.0.0.1/9761) 2>/dev/null && fail "the simulator's port is still open"
done
[ "$failures" -eq 0 ] && echo "run-sim: the simulator ends with the editor in every case"
exit $((failures > 0))
