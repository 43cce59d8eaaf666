#!/usr/bin/env bash
# What a real terminal (tmux) brings to the editor: a paste into a field is typed there and
# does nothing else, a paste on the browse screen and Alt with a letter beyond ASCII do
# nothing, and under a locale without UTF-8 the frames come in the line-drawing set.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

e2e_demo_bbs
USERS="$BBS/USERS.BBS"

# Counted-string field of record 0 of USERS.BBS: offset, capacity.
field_text() { e2e_counted "$USERS" "$1" "$2"; }

# paste TEXT : pasted as the terminal does it, in bracketed-paste marks when asked for them.
paste() {
  e2e_tmux set-buffer -b e2e -- "$1"
  e2e_tmux paste-buffer -p -d -b e2e -t "$E2E_SESSION"
}

e2e_downs_to_city 0

e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY"
e2e_wait_for "User #    0/"

# A city pasted with a line end and an Esc behind it: typed, and the field is still edited.
e2e_send F2
e2e_wait_for "ESC Exit"
e2e_send "${DOWNS_TO_CITY[@]}"
paste $'Oulu\r\e'
e2e_type "X"
e2e_wait_for "OuluX"
e2e_hides " Save changes ? " || e2e_fail "the pasted Esc asked to save"
e2e_send Escape
e2e_wait_for " Save changes ? "
e2e_send y
e2e_wait_for "10 Exit"
[[ "$(field_text 36 25)" == "OuluX" ]] || e2e_fail "USERS.BBS holds the city '$(field_text 36 25)'"
e2e_pass "paste into a field"

# On the browse screen a paste is ignored: neither its digit (Jump To) nor its Esc (the end)
# acts. Alt-ä (ESC and a UTF-8 letter) is no Esc either.
paste $'7\e'
e2e_send M-ä
e2e_send Down
e2e_wait_for "User #    1/"
e2e_hides " Jump To " || e2e_fail "the pasted digit opened Jump To"
e2e_ended && e2e_fail "the editor ended"
e2e_send F10
e2e_expect_exit 0
e2e_pass "paste and Alt-ä on the browse screen leave the editor running"

# LANG=C: the frames in the DEC line-drawing set (tmux marks it with SO), no UTF-8 junk, and
# the key bar on the last line.
e2e_kill
e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -e LANG=C -e LC_ALL=C -- "$VUVI_BINARY"
e2e_wait_for "User #    0/"
e2e_capture -e | head -1 | grep -qF $'\x0elqq' || e2e_fail "top frame line not in the line-drawing set"
e2e_capture -e | grep -qF $'\x0ex' || e2e_fail "side frame lines not in the line-drawing set"
if e2e_capture | LC_ALL=C grep -q $'[\x80-\xff]'; then
  e2e_fail "bytes beyond ASCII shown under LANG=C"
fi
e2e_capture | sed -n 25p | grep -qF "10 Exit" || e2e_fail "the key bar is not on the last line"
e2e_send F10
e2e_expect_exit 0
e2e_expect_restored
e2e_pass "LANG=C draws the frames with line-drawing characters"

# --charset overrides the locale; an unknown set is a usage error.
e2e_kill
e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -e LANG=C -e LC_ALL=C -- \
  "$VUVI_BINARY" --charset utf8
e2e_wait_for "User #    0/"
e2e_capture | head -1 | grep -qF "╔══╡User #" || e2e_fail "--charset utf8 did not draw UTF-8 frames"
e2e_send F10
e2e_expect_exit 0
code=0
message="$("$VUVI_BINARY" --charset ebcdic 2>&1)" || code=$?
[ "$code" = 2 ] || e2e_fail "--charset ebcdic: exit code $code, expected 2"
case "$message" in
  *"unknown character set 'ebcdic'"*) ;;
  *) e2e_fail "--charset ebcdic: $message" ;;
esac
"$VUVI_BINARY" --help | grep -qF -- "--charset SET" || e2e_fail "--help does not name --charset"
e2e_pass "--charset"
