#!/usr/bin/env bash
# F9 and F8 in a real terminal on demo user 0: Deleted and Mail Check switched and saved (one
# bit in each file), then a flag of set B switched and the save declined (no file changes).
set -euo pipefail

source "$(dirname "$0")/lib.sh"

e2e_demo_bbs
USERS="$BBS/USERS.BBS"
EXTRAS="$BBS/WUSERS.BBS"
cp "$USERS" "$E2E_DIR/users.before"
cp "$EXTRAS" "$E2E_DIR/extras.before"

extra_index=$(e2e_i16 "$USERS" 153)
((extra_index >= 0)) || e2e_fail "demo user 0 has no extra record"
attrib=$(e2e_u8 "$USERS" 119)
attrib2=$(e2e_u8 "$EXTRAS" $((extra_index * 684 + 45)))

e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY"
e2e_wait_for "User #    0/"
e2e_send F9
e2e_wait_for "ESC Exit"
e2e_send Space                                     # Deleted
e2e_send Down Down Down Down Down Down Down Space  # Mail Check
e2e_send Escape
e2e_wait_for " Save changes ? "
e2e_send y
e2e_wait_gone " Save changes ? "
e2e_wait_for "10 Exit"
e2e_send F8
e2e_wait_for "ESC Exit"
e2e_send Down Space  # flag 1 of set B
e2e_send Escape
e2e_wait_for " Save changes ? "
e2e_send n
e2e_wait_gone " Save changes ? "
e2e_wait_for "10 Exit"
e2e_send F10
e2e_expect_exit 0

[ "$(e2e_u8 "$USERS" 119)" = $((attrib ^ 1)) ] || e2e_fail "Deleted not switched in USERS.BBS"
[ "$(e2e_u8 "$EXTRAS" $((extra_index * 684 + 45)))" = $((attrib2 ^ 1)) ] ||
  e2e_fail "Mail Check not switched in WUSERS.BBS"
while read -r offset _; do
  ((offset == 120)) || e2e_fail "USERS.BBS byte $((offset - 1)) changed (flags declined)"
done < <(cmp -l "$E2E_DIR/users.before" "$USERS" || true)
while read -r offset _; do
  ((offset == extra_index * 684 + 46)) || e2e_fail "WUSERS.BBS byte $((offset - 1)) changed"
done < <(cmp -l "$E2E_DIR/extras.before" "$EXTRAS" || true)
e2e_pass "F9 saved Deleted and Mail Check; F8 declined left the flags"
