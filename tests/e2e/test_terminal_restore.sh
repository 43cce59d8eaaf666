#!/usr/bin/env bash
# The terminal is put back on every way out and follows resizes and job control.
source "$(dirname "$0")/lib.sh"
PROBE="${VUVI_PROBE:-$(dirname "${VUVI_BINARY:?}")/tools/terminal_probe/terminal_probe}"
[ -x "$PROBE" ] || { echo "FAIL: terminal_probe not built at $PROBE"; exit 1; }

probe_pid() {
  e2e_capture | sed -n 's/^pid \([0-9][0-9]*\).*/\1/p' | head -1
}

# A smaller terminal shows a notice and ignores keys; a larger one shows the screen at the
# top left.
e2e_start -- "$PROBE"
e2e_wait_for "Fx|"
e2e_resize 60 20
e2e_wait_for "80×25"
e2e_send a  # typed blind: ignored
sleep 0.5   # (so that the key is read before the resize below)
e2e_resize 100 30
e2e_wait_for "Size: 100x30"
e2e_send b
e2e_wait_for "Key #1: 0062"
e2e_capture | head -1 | grep -qF "0x| ☺☻♥" || e2e_fail "screen not at the top left after growing"
e2e_pass "resize"

# Stop and continue from an interactive shell: the shell gets its terminal back while the
# program is stopped, and "fg" brings the program's screen back.
e2e_kill
e2e_start -e PS1='$ ' -- bash --norc --noprofile -i
e2e_wait_for '$'
e2e_type "$PROBE"
e2e_send Enter
e2e_wait_for "Fx|"
pid="$(probe_pid)"
[ -n "$pid" ] || e2e_fail "no pid shown"
kill -TSTP "$pid"
e2e_wait_pane '#{alternate_on}' 0
e2e_wait_for "Stopped"
[ "$(e2e_pane '#{cursor_flag}')" = 1 ] || e2e_fail "cursor hidden while stopped"
e2e_type "fg"
e2e_send Enter
e2e_wait_pane '#{alternate_on}' 1
e2e_wait_for "Fx|"
e2e_send b
e2e_wait_for "Key #1: 0062"
# Ctrl-Z does the same as the stop signal.
e2e_send C-z
e2e_wait_pane '#{alternate_on}' 0
e2e_wait_for "Stopped"
e2e_type "fg"
e2e_send Enter
e2e_wait_pane '#{alternate_on}' 1
e2e_wait_for "Fx|"
e2e_send c
e2e_wait_for "Key #2: 0063"
e2e_send C-q
e2e_wait_for "terminal_probe: done"
# (the shell's own line editor sets its modes again, so only these two are the program's)
e2e_wait_pane '#{alternate_on}' 0
e2e_wait_pane '#{cursor_flag}' 1
e2e_pass "stop and continue"

# Without a job-control shell Ctrl-Z is an ordinary key.
e2e_kill
e2e_start -- "$PROBE"
e2e_wait_for "Fx|"
e2e_send C-z
e2e_wait_for "Key #1: 001A"
e2e_pass "Ctrl-Z without job control"

# Signals that end the program restore the terminal first.
for signal in TERM HUP INT QUIT; do
  e2e_kill
  e2e_start -- "$PROBE"
  e2e_wait_for "Fx|"
  pid="$(probe_pid)"
  kill -"$signal" "$pid"
  code="$(e2e_wait_exit)"
  [ "$code" -gt 128 ] || e2e_fail "SIG$signal: exit code $code is not a signal's"
  e2e_expect_restored
  e2e_pass "SIG$signal restores the terminal (exit code $code)"
done

# Without a terminal the program says so instead of drawing.
if output="$("$PROBE" </dev/null 2>&1)"; then
  e2e_fail "started without a terminal"
fi
case "$output" in
  *"not a terminal"*) e2e_pass "no terminal: $output" ;;
  *) e2e_fail "unclear message without a terminal: $output" ;;
esac
