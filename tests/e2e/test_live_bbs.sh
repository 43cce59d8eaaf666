#!/usr/bin/env bash
# The real editor beside a BBS that writes: while the sysop edits a user's city, the BBS counts
# a call and credit on the same record and two new callers register. After Y every change of
# both sides is in USERS.BBS, and End reaches the new users. Then a pack tool replaces
# USERS.BBS under a save: the user now in the record keeps its bytes.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

e2e_demo_bbs
USERS="$BBS/USERS.BBS"
users_before=$(($(stat -c %s "$USERS") / 158))

u16() { e2e_u16 "$USERS" "$1"; }
put_u16() {  # offset value: written in place, as the BBS does
  printf "\\x$(printf %02x $(($2 & 255)))\\x$(printf %02x $(($2 >> 8)))" |
    dd of="$USERS" bs=1 seek="$1" conv=notrunc 2>/dev/null
}

e2e_downs_to_city 0

e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY"
e2e_wait_for "User #"
e2e_send F2
e2e_wait_for "ESC Exit"
e2e_send "${DOWNS_TO_CITY[@]}"
e2e_send C-y
e2e_type "Oulu"
e2e_wait_for "Oulu"

# The BBS, meanwhile: a call and new credit for user 0, two new users appended.
put_u16 134 4242
put_u16 124 321
dd if="$USERS" bs=158 skip=1 count=2 2>/dev/null >>"$USERS"

e2e_send Escape
e2e_wait_for " Save changes ? "
e2e_send y
e2e_wait_gone " Save changes ? "
e2e_wait_for "4242"

[[ "$(dd if="$USERS" bs=1 skip=37 count=4 2>/dev/null)" == "Oulu" ]] || e2e_fail "the city was not saved"
[[ "$(u16 134)" == 4242 ]] || e2e_fail "the BBS's call count was lost: $(u16 134)"
[[ "$(u16 124)" == 321 ]] || e2e_fail "the BBS's credit was lost: $(u16 124)"
e2e_pass "the sysop's city and the BBS's counters are all in USERS.BBS"

last=$((users_before + 1))
e2e_send End
e2e_wait_for_re "User # *$last/$((last + 1)) "
e2e_pass "End reaches user $last, appended by the BBS"
e2e_send F10
e2e_expect_exit 0

# A pack tool runs while the sysop edits user 5's city: it drops record 2 and renames
# USERS.NEW over USERS.BBS, so record 5 now holds the old user 6. The save writes nothing
# into that user, a popup says why, and the page then shows what the file holds.
e2e_kill
BBS="$E2E_DIR/packed"
"$VUVI_BINARY" --make-demo "$BBS" >/dev/null
USERS="$BBS/USERS.BBS"
users_before=$(($(stat -c %s "$USERS") / 158))
e2e_downs_to_city 5

e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY" 5
e2e_wait_for_re "User # +5/ *$users_before "
e2e_wait_for "Nieminen"
e2e_send F2
e2e_wait_for "ESC Exit"
e2e_send "${DOWNS_TO_CITY[@]}"
e2e_send C-y
e2e_type "Uppsala"
e2e_wait_for "Uppsala"

old_user_6="$(dd if="$USERS" bs=158 skip=6 count=1 2>/dev/null | od -An -tx1)"
{
  dd if="$USERS" bs=158 count=2 2>/dev/null
  dd if="$USERS" bs=158 skip=3 2>/dev/null
} >"$BBS/USERS.NEW"
mv "$BBS/USERS.NEW" "$USERS"

e2e_send Escape
e2e_wait_for " Save changes ? "
e2e_send y
e2e_wait_for "the user was moved"
e2e_shows -F "or is gone" || e2e_fail "the popup does not say the user may be gone"
e2e_pass "the popup says the user moved or is gone"
[[ "$(dd if="$USERS" bs=158 skip=5 count=1 2>/dev/null | od -An -tx1)" == "$old_user_6" ]] ||
  e2e_fail "record 5, the old user 6, was written: city '$(e2e_counted "$USERS" $((5 * 158 + 36)) 25)'"
e2e_pass "the user now at record 5 keeps its city"

e2e_send Enter
e2e_wait_gone "the user was moved"
e2e_wait_for_re "User # +5/ *$((users_before - 1)) "
e2e_shows -F "Pekka Brown" || e2e_fail "the page does not show the user record 5 holds"
e2e_shows -F "Göteborg" || e2e_fail "the page does not show the city record 5 holds"
e2e_hides "Uppsala" || e2e_fail "the page still shows the city that was not saved"
e2e_pass "the page shows what USERS.BBS holds after the pack"
e2e_send F10
e2e_expect_exit 0
