#!/usr/bin/env bash
# scripts/run-sim's launch, with a stand-in for the editor: the simulator
# comes up beside it and never outlives it, whether the editor exits, crashes,
# is stopped with Ctrl+C or its launching shell is killed outright, later or
# at once. Every wait is bounded: a launch that hangs is a failure named here,
# and its processes are ended. They print to a log, so that none keeps the
# test's own output open.
# Runs in a network namespace of its own (the simulator takes the device's
# fixed ports). Usage: run-sim-test.sh RUN_SIM SIMULATOR
set -uo pipefail
run_sim=$1
simulator=$2
work=$(mktemp -d)
log=$work/log  # what the launches print, shown on a failure
: >"$log"
trap '[ "$failures" -eq 0 ] || cat "$log" >&2; rm -rf "$work"' EXIT
set -m  # each launch in a process group of its own, as in a terminal
failures=0

fail() {
  echo "FAIL ($case): $*" >&2
  failures=$((failures + 1))
}

# The stand-in editor: waits for the simulator's TCP port, notes the
# simulator's process (its brother: a child of the launching shell), says it
# is up, then exits, crashes or waits (longer than any wait of this test) as
# told.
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
    wait) exec sleep 120 ;;
  esac'

# A setpriv that goes on only once the launching shell has died, as when the
# shell is killed before the child it started has armed its death signal.
mkdir "$work/bin"
cat >"$work/bin/setpriv" <<EOF
#!/usr/bin/env bash
echo \$\$ > "$work/held"
read -r _ _ _ shell _ </proc/\$\$/stat
for _ in \$(seq 600); do
  read -r _ _ _ parent _ </proc/\$\$/stat
  [ "\$parent" = "\$shell" ] || break
  sleep 0.05
done
exec $(command -v setpriv) "\$@"
EOF
chmod +x "$work/bin/setpriv"

alive() {
  [ -n "$1" ] && [ -e "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null
}

gone() {
  ! alive "$1"
}

serving() {
  (exec 3<>/dev/tcp/127.0.0.1/9761) 2>/dev/null
}

# Polls until the command holds, for 30 s at most (a loaded machine, a
# sanitizer build): a deadline, as each poll may itself be slow.
eventually() {
  local deadline=$((SECONDS + 30))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# The simulator alone: SIGTERM or SIGINT sent while it is stopped (SIGSTOP) is
# taken, once it goes on, by whichever of its threads runs first, as on a
# loaded machine where the main thread waits for a CPU; it must end all the
# same. Several rounds, as the device thread is not always the first.
for case in TERM INT TERM INT TERM INT TERM INT TERM INT; do
  "$simulator" >>"$log" 2>&1 &
  pid=$!
  if ! eventually serving; then
    fail "the simulator did not come up"
  else
    kill -STOP "$pid"
    kill "-$case" "$pid"
    kill -CONT "$pid"
    eventually gone "$pid" || fail "the simulator did not end on SIG$case"
  fi
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  [ "$failures" -eq 0 ] || exit 1
done

# Launches run-sim with the stand-in for CASE and checks how it ends; sets
# launch. SIGINT is reset for it, as in a terminal, should this test have
# been started with SIGINT ignored.
launch_case() {
  local mode=wait path=$PATH status simulator_pid editor_pid held
  [ "$case" = exit ] || [ "$case" = crash ] && mode=$case
  [ "$case" = "killed at once" ] && path=$work/bin:$PATH
  rm -f "$work/simulator" "$work/editor" "$work/held"
  PATH=$path env --default-signal=INT "$run_sim" --launch "$simulator" \
    bash -c "$stand_in" stand-in "$mode" "$work" >>"$log" 2>&1 &
  launch=$!
  if [ "$case" = "killed at once" ]; then
    eventually test -s "$work/held" || { fail "setpriv did not start"; return; }
    kill -KILL "$launch"
    held=$(cat "$work/held")
    eventually gone "$held" || fail "the simulator came up after its shell was killed"
    return
  fi
  eventually test -s "$work/editor" || { fail "the stand-in editor did not start"; return; }
  eventually test -s "$work/simulator" || { fail "no simulator beside the editor"; return; }
  case $case in
    interrupt) kill -INT -- "-$launch" ;; # Ctrl+C: the whole group
    killed) kill -KILL "$launch" ;;       # no trap runs
  esac
  eventually gone "$launch" || { fail "the launch did not end"; return; }
  wait "$launch"
  status=$?
  case $case in
    exit) [ "$status" -eq 3 ] || fail "status $status, not the editor's 3" ;;
    crash) [ "$status" -eq $((128 + 11)) ] || fail "status $status, not the editor's crash" ;;
    interrupt) [ "$status" -eq $((128 + 15)) ] || fail "status $status, not the editor's end by SIGTERM" ;;
  esac
  simulator_pid=$(cat "$work/simulator")
  eventually gone "$simulator_pid" || fail "the simulator (pid $simulator_pid) outlived the editor"
  editor_pid=$(cat "$work/editor")
  if [ "$case" = interrupt ] && alive "$editor_pid"; then
    fail "the editor still runs after Ctrl+C"
  fi
}

for case in exit crash interrupt killed "killed at once"; do
  launch_case
  # Whatever is left ends here: the editor a killed launch leaves behind, or
  # all of a launch that failed.
  kill -KILL -- "-$launch" 2>/dev/null
  wait "$launch" 2>/dev/null
  serving && fail "the simulator's port is still open"
  [ "$failures" -eq 0 ] || exit 1
done
echo "run-sim: the simulator ends with the editor in every case"
