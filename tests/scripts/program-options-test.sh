#!/usr/bin/env bash
# The programs' command lines, run as built: --help and --version answer
# without a display, and a wrong argument is one line on stderr and status 2,
# before anything starts. There is no display here, and Qt is told to use X11:
# an editor that built its QApplication before answering would fail.
# Usage: program-options-test.sh EDITOR SIMULATOR VERSION NETNS
set -uo pipefail
editor=$1
simulator=$2
version=$3
netns=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ulimit -c 0
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config
failures=0

# expect STATUS STDOUT STDERR -- COMMAND...: STDOUT and STDERR are extended
# regular expressions that the whole output must match, "" for nothing (in
# bash's matching, . takes newlines too).
expect() {
  local status=$1 out=$2 err=$3 got
  shift 4
  "$@" >"$work/out" 2>"$work/err"
  got=$?
  local case="${*##*/}"
  [ "$got" -eq "$status" ] || { echo "FAIL ($case): status $got, not $status" >&2; failures=$((failures + 1)); }
  for stream in out err; do
    local pattern=$out text
    [ "$stream" = err ] && pattern=$err
    text=$(cat "$work/$stream"; echo .)  # keeps the last newline
    if ! [[ ${text%.} =~ ^${pattern}$ ]]; then
      echo "FAIL ($case): std$stream is not /$pattern/:" >&2
      sed 's/^/  | /' "$work/$stream" >&2
      failures=$((failures + 1))
    fi
  done
}

# The version as a pattern that matches it alone (1.0+git557.1a2b3c4: . and +).
v=$(sed 's/[][\\.^$*+?(){}|]/\\&/g' <<<"$version")
help="Usage: ostrel-editor \[OPTION\]\.\.\.
.*"
expect 0 "$help" "" -- "$editor" --help
expect 0 "$help" "" -- "$editor" -h
expect 0 "$help" "" -- "$editor" -platform offscreen --help  # after a Qt option
expect 0 "ostrel-editor $v
" "" -- "$editor" --version
# The one line about a wrong argument, as a pattern.
wrong() {
  printf 'ostrel-editor: %s \\(see ostrel-editor --help\\)\n' "$1"
}
nl=$'\n'
expect 2 "" "$(wrong "unknown option '--bogus'")$nl" -- "$editor" --bogus
expect 2 "" "$(wrong "unknown option '-x'")$nl" -- "$editor" -x --help
expect 2 "" "$(wrong "unexpected argument 'hall\.prs'")$nl" -- "$editor" hall.prs
expect 2 "" "$(wrong "option '-platform' needs a value")$nl" -- "$editor" -platform

expect 0 "Usage: ostrel-devsim \[OPTION\]
.*" "" -- "$simulator" --help
expect 0 "ostrel-devsim $v
" "" -- "$simulator" --version
expect 2 "" "ostrel-devsim: unknown option '--port' \(see ostrel-devsim --help\)
" -- "$simulator" --port 1
expect 2 "" "ostrel-devsim: unexpected argument '9761' \(see ostrel-devsim --help\)
" -- "$simulator" 9761

# Without a display the editor cannot start (so the answers above came
# before Qt), but Qt's own options still reach Qt: with -platform offscreen
# it starts and is still running when stopped. Both in a private network
# namespace, for the editor's discovery probes.
("$netns" timeout 60 "$editor" >"$work/out" 2>&1; exit $?) 2>/dev/null  # Qt aborts
status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || ! grep -q "could not connect to display" "$work/out"; then
  echo "FAIL: without a display the editor did not fail as Qt does (status $status):" >&2
  sed 's/^/  | /' "$work/out" >&2
  failures=$((failures + 1))
fi
"$netns" timeout 3 "$editor" -platform offscreen -style fusion >"$work/out" 2>&1
status=$?
if [ "$status" -ne 124 ]; then
  echo "FAIL: with Qt's options the editor ended with status $status:" >&2
  sed 's/^/  | /' "$work/out" >&2
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "program options: $failures failures" >&2
  exit 1
fi
echo "program options: every answer as expected"
