#!/usr/bin/env bash
# Shift-F10 in a real terminal on a demo user without an extra record: the warning, Enter for
# yes, " Record added", and the new extra record appended and linked both ways.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

e2e_demo_bbs
USERS="$BBS/USERS.BBS"
EXTRAS="$BBS/WUSERS.BBS"

# The first demo user without an extra record.
record=""
for ((n = 0; n < $(stat -c %s "$USERS") / 158; n++)); do
  if [ "$(e2e_i16 "$USERS" $((n * 158 + 153)))" = -1 ]; then record=$n; break; fi
done
[ -n "$record" ] || e2e_fail "the demo has no user without an extra record"
extras_before=$(($(stat -c %s "$EXTRAS") / 684))
cp "$USERS" "$E2E_DIR/users.before"
cp "$EXTRAS" "$E2E_DIR/extras.before"

e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY" "$record"
e2e_wait_for "User #$(printf '%5d' "$record")/"
e2e_send S-F10
e2e_wait_for " You are going to add a record to wusers.bbs !"
e2e_wait_for " Do you want to add record (Y/n)?"
e2e_send Enter
e2e_wait_for " Record added"
e2e_wait_gone " Warning ! "
e2e_wait_for "Not yet commented"
e2e_send F10
e2e_expect_exit 0

[ "$(stat -c %s "$EXTRAS")" = $(((extras_before + 1) * 684)) ] || e2e_fail "WUSERS.BBS did not grow by one"
cmp -s -n $((extras_before * 684)) "$E2E_DIR/extras.before" "$EXTRAS" || e2e_fail "old extra records changed"
user=$((record * 158))
extra=$((extras_before * 684))
[ "$(e2e_i16 "$USERS" $((user + 153)))" = "$extras_before" ] || e2e_fail "ExtraIndex not linked"
[ "$(e2e_i16 "$EXTRAS" $((extra + 172)))" = "$record" ] || e2e_fail "UserIndex not linked"
[ "$(e2e_counted "$EXTRAS" "$extra")" = "$(e2e_counted "$USERS" "$user")" ] || e2e_fail "name not copied"
# In USERS.BBS only the two ExtraIndex bytes of the user changed.
while read -r offset _; do
  ((offset == user + 154 || offset == user + 155)) || e2e_fail "USERS.BBS byte $((offset - 1)) changed"
done < <(cmp -l "$E2E_DIR/users.before" "$USERS" || true)
e2e_pass "Shift-F10 gave user $record extra record $extras_before"
