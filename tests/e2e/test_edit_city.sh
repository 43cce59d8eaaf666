#!/usr/bin/env bash
# F2 in a real terminal on the demo BBS: go to City, type a new one, Esc. Answered Y, USERS.BBS
# holds the new city and nothing else changed; answered N, no file changed at all.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

# Typed as UTF-8 by the terminal; stored as code page 437 (ä = 84h).
NEW_CITY="Hämeenlinna Åby"
NEW_CITY_CP437=$(printf 'H\x84meenlinna \x8Fby')
e2e_demo_bbs
USERS="$BBS/USERS.BBS"

# Counted-string field of record 0 of USERS.BBS: offset, capacity.
field_text() { e2e_counted "$USERS" "$1" "$2"; }
e2e_downs_to_city 0

# Starts the editor, edits the city of record 0 and answers the save question with $1.
edit_city() {
  e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY"
  e2e_wait_for "User #"
  e2e_send F2
  e2e_wait_for "ESC Exit"
  e2e_send "${DOWNS_TO_CITY[@]}"
  e2e_type "$NEW_CITY"
  e2e_wait_for "$NEW_CITY"
  e2e_send Escape
  e2e_wait_for " Save changes ? "
  e2e_send "$1"
  e2e_wait_gone " Save changes ? "
  e2e_wait_for "10 Exit"
  e2e_send F10
  e2e_expect_exit 0
}

old_city=$(field_text 36 25)
[[ "$old_city" != "$NEW_CITY" ]] || e2e_fail "the demo user already lives in $NEW_CITY"

# No: every file of the directory stays as it was.
mkdir "$E2E_DIR/before"
cp "$BBS"/* "$E2E_DIR/before/"
edit_city n
for file in "$E2E_DIR"/before/*; do
  cmp -s "$file" "$BBS/$(basename "$file")" || e2e_fail "N changed $(basename "$file")"
done
e2e_kill
e2e_pass "answered N, no file changed"

# Yes: the city is stored in code page 437; in USERS.BBS only record 0's City bytes (offsets 36..61) differ.
edit_city y
[[ "$(field_text 36 25)" == "$NEW_CITY_CP437" ]] ||
  e2e_fail "USERS.BBS holds the city '$(field_text 36 25 | iconv -f CP437 -t UTF-8)', not '$NEW_CITY'"
while read -r offset _; do
  ((offset >= 37 && offset <= 62)) || e2e_fail "USERS.BBS byte $((offset - 1)) changed as well"
done < <(cmp -l "$E2E_DIR/before/USERS.BBS" "$USERS" || true)
e2e_pass "answered Y, USERS.BBS holds $NEW_CITY"
