#!/usr/bin/env bash
# F5, Shift-F1 and F3 in a real terminal on the demo BBS: a user goes onto the trashcan list,
# a user already on the VIP list is not added twice, and a user's questionnaire answers show.
set -euo pipefail

command -v iconv >/dev/null || { echo "iconv not installed"; exit 1; }
source "$(dirname "$0")/lib.sh"

e2e_demo_bbs
cp "$BBS/TRASHCAN.CTL" "$E2E_DIR/trashcan.before"
cp "$BBS/VIP.CTL" "$E2E_DIR/vip.before"

# Row n of the screen with one byte per cell (the terminal's glyphs back in code page 437).
screen_row() { e2e_capture | sed -n "$1p" | iconv -f UTF-8 -t CP437 -c; }
title_record() { screen_row 1 | cut -c11-15 | tr -d ' '; }

# The name of user n as stored in USERS.BBS (158-byte records, a counted string first).
user_name() {
  e2e_counted "$BBS/USERS.BBS" $(($1 * 158)) 35
}

TRASHED=4
name=$(user_name $TRASHED)
LC_ALL=C grep -q '^[ -~]*$' <<<"$name" || e2e_fail "demo user $TRASHED '$name' is not plain ASCII"
LC_ALL=C grep -qixF -- "$(cut -d' ' -f1 <<<"$name")" "$BBS/TRASHCAN.CTL" &&
  e2e_fail "the demo trashcan already holds a word of '$name'"

e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY" $TRASHED
e2e_wait_for "User #"
[[ "$(title_record)" == "$TRASHED" ]] || e2e_fail "the editor did not start on record $TRASHED"

# F5: confirm, then the name is appended to TRASHCAN.CTL as one CR LF line.
e2e_send F5
e2e_wait_for "Add this user to trashcan ?"
e2e_capture | grep -qF " Confirm " || e2e_fail "the confirmation box has no ' Confirm ' title"
e2e_send y
e2e_wait_for " User \"$name\" added to TRASHCAN.CTL."
e2e_capture | grep -qF " Add to TRASHCAN.CTL " || e2e_fail "the result popup has no title"
{ cat "$E2E_DIR/trashcan.before"; printf '%s\r\n' "$name"; } >"$E2E_DIR/trashcan.expected"
cmp -s "$BBS/TRASHCAN.CTL" "$E2E_DIR/trashcan.expected" ||
  e2e_fail "TRASHCAN.CTL is not the old list plus '$name' CR LF: $(od -c "$BBS/TRASHCAN.CTL" | tail -3)"
e2e_send Enter
e2e_wait_gone "added to TRASHCAN.CTL"

# Shift-F1 on the sysop, who is on the VIP list already: nothing is written.
e2e_send Home
e2e_wait_for_re "User # +0/"
grep -qF "$(user_name 0)" "$BBS/VIP.CTL" || e2e_fail "the demo VIP list does not hold user 0"
e2e_send S-F1
e2e_wait_for "Add this user to VIP.CTL ?"
e2e_send y
e2e_wait_for " Name already in VIP.CTL"
cmp -s "$BBS/VIP.CTL" "$E2E_DIR/vip.before" || e2e_fail "VIP.CTL changed"
e2e_send Enter
e2e_wait_gone "Name already in VIP.CTL"

# F3 on user 1, whose answers the demo's NEWUSER.ASW holds first.
e2e_send Down
e2e_wait_for_re "User # +1/"
e2e_send F3
e2e_wait_for " Newuser Questionnaire Answers "
e2e_wait_for "Press Any Key to Continue"
header=$(screen_row 3 | cut -c3-)
[[ "$header" == " ** $(user_name 1) answered on "* ]] ||
  e2e_fail "the first popup line is '$header', not user 1's header"
[[ "$(screen_row 4 | cut -c3-78 | tr -d ' ')" == "" ]] || e2e_fail "no empty line after the header"
[[ "$(screen_row 5 | cut -c3-)" == " Q: Where did you hear about this BBS?"* ]] ||
  e2e_fail "the block's first line is not shown under the header"
e2e_capture | grep -qF " A: From a friend at school" || e2e_fail "the first answer is not shown"
e2e_send Enter
e2e_wait_gone " Newuser Questionnaire Answers "

e2e_send F10
e2e_expect_exit 0
e2e_pass "F5 added '$name' to TRASHCAN.CTL, Shift-F1 left VIP.CTL alone, F3 showed user 1's answers"
