#!/usr/bin/env bash
# The mouse in a real terminal (tmux, SGR reports written into the pane's input): the wheel
# moves through the users, a click on "4 Find" opens the search, a click on City in edit mode
# moves there; the editor sleeps while idle with reporting on, and the modes are put back on
# exit. --no-mouse and VUVIVUDA_NO_MOUSE leave the mouse to the terminal.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

e2e_demo_bbs

# e2e_mouse BUTTON COLUMN ROW [m] : an SGR mouse report (M press, m release) as the terminal sends it.
e2e_mouse() {
  local report
  report=$(printf '\033[<%d;%d;%d%s' "$1" "$2" "$3" "${4:-M}")
  e2e_tmux send-keys -t "$E2E_SESSION" -H $(printf '%s' "$report" | od -An -tx1)
}
click() {
  e2e_mouse 0 "$1" "$2"
  e2e_mouse 0 "$1" "$2" m
}

e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY"
e2e_wait_for "User #    0/"
e2e_wait_pane '#{mouse_sgr_flag}' 1
[ "$(e2e_pane '#{mouse_standard_flag}')" = 1 ] || e2e_fail "button reporting is off"
[ "$(e2e_pane '#{mouse_button_flag}')" = 0 ] || e2e_fail "drag reporting is on"
[ "$(e2e_pane '#{mouse_all_flag}')" = 0 ] || e2e_fail "motion reporting is on"

# The wheel: one user a notch, over any part of the screen.
e2e_mouse 65 40 12
e2e_mouse 65 10 3
e2e_wait_for "User #    2/"
e2e_mouse 64 70 20
e2e_wait_for "User #    1/"
e2e_pass "the wheel moves one user a notch"

# Idle with reporting on: no CPU time used over two seconds.
pid=$(ps -o pid= --ppid "$(e2e_pane '#{pane_pid}')" | head -1 | tr -d ' ')
comm=$(cat "/proc/$pid/comm")
[ "$comm" = vuvivuda ] || pid=$(ps -o pid= --ppid "$pid" | head -1 | tr -d ' ')
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep 2
after=$(ticks)
((after - before <= 2)) || e2e_fail "used $((after - before)) ticks of CPU while idle"
e2e_pass "idle with the mouse on takes no CPU time"

# "4 Find" on the key bar is F4.
click 27 25
e2e_wait_for " Search user "
e2e_send Escape
e2e_wait_gone " Search user "
e2e_pass "a click on 4 Find opens the search"

# In edit mode (on Name) a click on City's value moves there: the text typed next is the city.
e2e_send F2
e2e_wait_for "ESC Exit"
click 20 4
e2e_type "Mousetown"
e2e_wait_for "Mousetown"
e2e_send Escape
e2e_wait_for " Save changes ? "
e2e_send y
e2e_wait_gone " Save changes ? "
e2e_wait_for "10 Exit"
[ "$(e2e_counted "$BBS/USERS.BBS" $((158 + 36)) 25)" = Mousetown ] ||
  e2e_fail "USERS.BBS holds the city '$(e2e_counted "$BBS/USERS.BBS" $((158 + 36)) 25)'"
[[ "$(e2e_capture | sed -n 2p)" != *Mousetown* ]] || e2e_fail "the text went into Name"
e2e_pass "a click on City in edit mode moves there"

e2e_send F10
e2e_expect_exit 0
e2e_expect_restored
[ "$(e2e_pane '#{mouse_sgr_flag}')" = 0 ] || e2e_fail "SGR mouse mode left on"
[ "$(e2e_pane '#{mouse_any_flag}')" = 0 ] || e2e_fail "mouse reporting left on"
e2e_pass "the mouse modes are put back on exit"

# --no-mouse, and the environment setting, leave the mouse to the terminal.
for how in option environment; do
  e2e_kill
  if [ "$how" = option ]; then
    e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY" --no-mouse
  else
    e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -e VUVIVUDA_NO_MOUSE=1 -- "$VUVI_BINARY"
  fi
  e2e_wait_for "User #    0/"
  [ "$(e2e_pane '#{mouse_any_flag}')" = 0 ] || e2e_fail "mouse reporting is on with the $how"
  e2e_send F10
  e2e_expect_exit 0
done
e2e_pass "--no-mouse and VUVIVUDA_NO_MOUSE leave the mouse alone"
