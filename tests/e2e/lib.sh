# Helpers for end-to-end tests that run a program inside tmux.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_start -x 80 -y 25 -c "$dir" -e WREN="$dir" -- "$VUVI_BINARY" 3
#   e2e_wait_for "User #"            # poll the pane until the text shows (or fail)
#   e2e_send F2 Down Enter           # tmux key names (F1, S-F1, M-x, C-Left, BTab, Escape ...)
#   e2e_type "Müller"                # literal text, sent as UTF-8
#   e2e_capture                      # the pane as plain text; e2e_capture -e with colours
#   e2e_wait_exit                    # waits for the program to end, prints its exit code
#   e2e_pane '#{alternate_on}'       # a tmux format for the pane
#
# Every test gets its own tmux server on a private socket, so the user's tmux is never
# touched; the server is killed when the test script exits. The pane stays after the
# program ends, so its last screen and the terminal modes can still be checked.

set -u

: "${VUVI_BINARY:?VUVI_BINARY must name the vuvivuda program}"
command -v tmux >/dev/null || { echo "tmux not installed"; exit 1; }

E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vuvi-e2e.XXXXXX")"
E2E_SOCKET="$E2E_DIR/tmux.sock"
E2E_SESSION="e2e"
E2E_TIMEOUT="${E2E_TIMEOUT:-20}"  # seconds any single wait may take

e2e_tmux() {
  LC_ALL=C.UTF-8 tmux -u -S "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" "$@"
}

e2e_cleanup() {
  e2e_tmux kill-server >/dev/null 2>&1 || true
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  e2e_capture >&2 2>/dev/null || true
  echo "----------------" >&2
  exit 1
}

e2e_pass() {
  echo "PASS: $*"
}

# e2e_start [-x COLUMNS] [-y ROWS] [-c DIR] [-e NAME=VALUE]... -- COMMAND [ARGUMENT]...
# Starts COMMAND in a detached tmux session of exactly COLUMNS x ROWS (default 80 x 25),
# in DIR (default: the current directory), with LANG=C.UTF-8 and the given variables.
e2e_start() {
  local columns=80 rows=25 dir="$PWD"
  local -a env=(-e LANG=C.UTF-8 -e LC_ALL=C.UTF-8)
  while [ $# -gt 0 ]; do
    case "$1" in
      -x) columns="$2"; shift 2 ;;
      -y) rows="$2"; shift 2 ;;
      -c) dir="$2"; shift 2 ;;
      -e) env+=(-e "$2"); shift 2 ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  [ $# -gt 0 ] || e2e_fail "e2e_start: no command"
  rm -f "$E2E_DIR/exit_code"
  cat >"$E2E_DIR/tmux.conf" <<'EOF'
set -g status off
set -g remain-on-exit on
set -g default-terminal screen
set -g history-limit 200
set -sg escape-time 0
EOF
  # The wrapper records the exit code, then keeps the pane alive and untouched (blocked on a
  # pipe nobody writes) so that the program's last screen and modes can be checked.
  rm -f "$E2E_DIR/hold"
  mkfifo "$E2E_DIR/hold"
  cat >"$E2E_DIR/run.sh" <<EOF
#!/bin/sh
"\$@"
echo \$? > "$E2E_DIR/exit_code.tmp" && mv "$E2E_DIR/exit_code.tmp" "$E2E_DIR/exit_code"
read hold < "$E2E_DIR/hold"
EOF
  chmod +x "$E2E_DIR/run.sh"
  e2e_tmux new-session -d -s "$E2E_SESSION" -x "$columns" -y "$rows" -c "$dir" "${env[@]}" \
    "$E2E_DIR/run.sh" "$@" || e2e_fail "tmux did not start"
}

# e2e_send KEY... : keys by tmux name.
e2e_send() {
  e2e_tmux send-keys -t "$E2E_SESSION" "$@"
}

# e2e_type TEXT : the text literally.
e2e_type() {
  e2e_tmux send-keys -t "$E2E_SESSION" -l -- "$1"
}

# e2e_capture [-e] : the visible pane; -e keeps the colour and attribute sequences.
e2e_capture() {
  e2e_tmux capture-pane -p "$@" -t "$E2E_SESSION"
}

# e2e_pane FORMAT : a tmux format of the pane, e.g. '#{alternate_on}' or '#{cursor_flag}'.
e2e_pane() {
  e2e_tmux display-message -p -t "$E2E_SESSION" "$1"
}

# e2e_poll SECONDS WHAT COMMAND... : runs COMMAND every 50 ms until it succeeds; fails the test
# with "timed out waiting for WHAT" after SECONDS.
e2e_poll() {
  local limit="$1" what="$2" waited=0
  shift 2
  until "$@"; do
    [ "$waited" -ge $((limit * 20)) ] && e2e_fail "timed out waiting for $what"
    sleep 0.05
    waited=$((waited + 1))
  done
}

e2e_shows() { e2e_capture | grep -q "$1" -- "$2"; }
e2e_hides() { ! e2e_shows -F "$1"; }
e2e_pane_is() { [ "$(e2e_pane "$1")" = "$2" ]; }
e2e_ended() { [ -f "$E2E_DIR/exit_code" ]; }

# e2e_wait_for TEXT [SECONDS] : waits until the pane shows TEXT (a fixed string).
e2e_wait_for() {
  e2e_poll "${2:-$E2E_TIMEOUT}" "\"$1\"" e2e_shows -F "$1"
}

# e2e_wait_for_re REGEX [SECONDS] : the same with an extended regular expression.
e2e_wait_for_re() {
  e2e_poll "${2:-$E2E_TIMEOUT}" "/$1/" e2e_shows -E "$1"
}

# e2e_wait_gone TEXT [SECONDS] : waits until the pane no longer shows TEXT.
e2e_wait_gone() {
  e2e_poll "${2:-$E2E_TIMEOUT}" "the end of: $1" e2e_hides "$1"
}

# e2e_wait_pane FORMAT VALUE [SECONDS] : waits until a pane format has this value.
e2e_wait_pane() {
  e2e_poll "${3:-$E2E_TIMEOUT}" "$1 = $2" e2e_pane_is "$1" "$2"
}

# e2e_wait_exit [SECONDS] : waits for the program to end and prints its exit code.
e2e_wait_exit() {
  e2e_poll "${1:-$E2E_TIMEOUT}" "the program to end" e2e_ended
  cat "$E2E_DIR/exit_code"
}

# e2e_expect_exit CODE [SECONDS] : waits for the end and checks the exit code.
e2e_expect_exit() {
  local code
  code="$(e2e_wait_exit "${2:-$E2E_TIMEOUT}")"
  [ "$code" = "$1" ] || e2e_fail "exit code $code, expected $1"
}

# e2e_expect_restored : after the program ended, the terminal is back in normal mode.
e2e_expect_restored() {
  [ "$(e2e_pane '#{alternate_on}')" = 0 ] || e2e_fail "still on the alternate screen"
  [ "$(e2e_pane '#{cursor_flag}')" = 1 ] || e2e_fail "cursor still hidden"
  [ "$(e2e_pane '#{keypad_cursor_flag}')" = 0 ] || e2e_fail "cursor keys left in application mode"
}

# e2e_resize COLUMNS ROWS : resizes the window (the program gets SIGWINCH).
e2e_resize() {
  e2e_tmux resize-window -t "$E2E_SESSION" -x "$1" -y "$2"
}

# e2e_kill : ends the tmux session (the program gets SIGHUP).
e2e_kill() {
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || true
}

# A demo BBS directory of the program's own making inside the test's directory; BBS names it.
e2e_demo_bbs() {
  BBS="$E2E_DIR/bbs"
  "$VUVI_BINARY" --make-demo "$BBS" >/dev/null
}

# Numbers and counted strings read out of a record file at a byte offset:
#   e2e_u8 FILE OFFSET, e2e_u16 FILE OFFSET, e2e_i16 FILE OFFSET, e2e_counted FILE OFFSET [CAPACITY]
e2e_number() { od -An "-t$3" -j "$2" -N"$4" "$1" | tr -d ' '; }
e2e_u8() { e2e_number "$1" "$2" u1 1; }
e2e_u16() { e2e_number "$1" "$2" u2 2; }
e2e_i16() { e2e_number "$1" "$2" d2 2; }
e2e_counted() {
  local len
  len=$(e2e_u8 "$1" "$2")
  ((len > ${3:-255})) && len=$3
  dd if="$1" bs=1 skip=$(($2 + 1)) count="$len" 2>/dev/null
}

# The Down keys from Name to City in edit mode for user N of USERS.BBS in BBS: Alias lies
# between them only for a user with an extra record. Sets DOWNS_TO_CITY.
e2e_downs_to_city() {
  DOWNS_TO_CITY=(Down)
  (($(e2e_i16 "$BBS/USERS.BBS" $(($1 * 158 + 153))) >= 0)) && DOWNS_TO_CITY=(Down Down)
  return 0
}
