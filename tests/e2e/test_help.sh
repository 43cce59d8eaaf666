#!/usr/bin/env bash
# Context help in a real terminal: F1 on the browse screen shows the browse topic from the help
# file next to the program while the title-line clock runs on; Tab and Enter follow a
# cross-reference, Backspace goes back, Esc gives back the page exactly as it was. An installed
# copy finds its help file in ../share/vuvivuda; a program without one says so at start-up.
set -euo pipefail

source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_demo_bbs
HELP_FILE="$(dirname "$VUVI_BINARY")/VUVIVUDA.HLP"
[ -f "$HELP_FILE" ] || e2e_fail "the build made no $HELP_FILE"

clock() { e2e_capture | head -1 | grep -oE '[0-9]{2}:[0-9]{2}'; }

e2e_start -c "$BBS" -e WREN="$BBS" -- "$VUVI_BINARY"
e2e_wait_for "User #    0/"
before=$(e2e_capture -e)
before_plain=$(e2e_capture)

e2e_send F1
e2e_wait_for " Browse screen "
e2e_wait_for "This is the main screen of VUVIVUDA."
e2e_wait_for "F1 Index"
shown=$(clock)
[ -n "$shown" ] || e2e_fail "no clock in the title line while help is shown"
# The minute turns within a minute; the clock must follow with help still open.
e2e_poll 65 "the clock to move on while help is shown" \
  bash -c "[ \"\$(tmux -S '$E2E_SOCKET' capture-pane -p -t '$E2E_SESSION' | head -1 | grep -oE '[0-9]{2}:[0-9]{2}')\" != '$shown' ]"
e2e_shows -F " Browse screen " || e2e_fail "help closed while waiting for the clock"
e2e_pass "F1 shows the browse topic and the clock keeps running"

e2e_send Tab Enter
e2e_wait_for " Search "
e2e_wait_for "F4 finds users."
e2e_send BSpace
e2e_wait_for " Browse screen "
e2e_pass "Tab and Enter follow a cross-reference, Backspace goes back"

e2e_send Escape
e2e_wait_gone " Browse screen "
after=$(e2e_capture -e)
after_plain=$(e2e_capture)
# Rows 2 to 25 with their colours as before; row 1 too, apart from the clock, which may have
# turned meanwhile.
[ "$(tail -n +2 <<<"$before")" = "$(tail -n +2 <<<"$after")" ] || e2e_fail "the page differs after help"
strip_clock() { head -1 | sed -E 's/[0-9]{2}\.[0-9]{2}\.[0-9]{2}  [0-9]{2}:[0-9]{2}/CLOCK/'; }
[ "$(strip_clock <<<"$before_plain")" = "$(strip_clock <<<"$after_plain")" ] ||
  e2e_fail "the title line differs after help"
e2e_send F10
e2e_expect_exit 0
e2e_pass "Esc gives back the page exactly"

# Installed layout: bin/vuvivuda with share/vuvivuda/VUVIVUDA.HLP.
mkdir -p "$E2E_DIR/inst/bin" "$E2E_DIR/inst/share/vuvivuda"
cp "$VUVI_BINARY" "$E2E_DIR/inst/bin/vuvivuda"
cp "$HELP_FILE" "$E2E_DIR/inst/share/vuvivuda/"
e2e_kill
e2e_start -c "$BBS" -e WREN="$BBS" -e PATH=/usr/bin:/bin -- "$E2E_DIR/inst/bin/vuvivuda"
e2e_wait_for "User #    0/"
e2e_send F1
e2e_wait_for " Browse screen "
e2e_send Escape
e2e_wait_gone " Browse screen "
e2e_send F10
e2e_expect_exit 0
e2e_pass "an installed copy finds its help file in ../share/vuvivuda"

rm -r "$E2E_DIR/inst/share"
e2e_kill
e2e_start -c "$BBS" -e WREN="$BBS" -e PATH=/usr/bin:/bin -- "$E2E_DIR/inst/bin/vuvivuda"
e2e_wait_for "Help file VUVIVUDA.HLP not found"
e2e_wait_for "User #    0/"
e2e_send F1
e2e_wait_for "Help file not found.   Help is not available !"
e2e_send x
e2e_wait_gone "Help file not found."
e2e_send F10
e2e_expect_exit 0
e2e_pass "without a help file the start-up says so and F1 shows the error box"
