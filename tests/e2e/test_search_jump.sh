#!/usr/bin/env bash
# F4 in a real terminal: a name search on the demo BBS that finds several users, Down to the
# second hit, Enter; the title line then shows that user's record number.
set -euo pipefail

command -v iconv >/dev/null || { echo "iconv not installed"; exit 1; }
source "$(dirname "$0")/lib.sh"

SEARCH_TEXT=wilson
e2e_demo_bbs
USERS="$BBS/USERS.BBS"

# Row n of the screen with one byte per cell (the terminal's glyphs back in code page 437).
screen_row() { e2e_capture | sed -n "$1p" | iconv -f UTF-8 -t CP437 -c; }

# The number in the title line (row 1, columns 11-15).
title_record() { screen_row 1 | cut -c11-15 | tr -d ' '; }

# The users whose name holds the search text in any letter case, as "name<TAB>record", in
# byte order of the names (the order of the hit list).
expected_hits() {
  local count i name
  count=$(($(stat -c %s "$USERS") / 158))
  for ((i = 0; i < count; i++)); do
    name=$(e2e_counted "$USERS" $((i * 158)) 35)
    if LC_ALL=C grep -qiF -- "$SEARCH_TEXT" <<<"$name"; then printf '%s\t%d\n' "$name" "$i"; fi
  done | LC_ALL=C sort
}

mapfile -t hits < <(expected_hits)
((${#hits[@]} >= 2)) || e2e_fail "the demo holds fewer than two users named like '$SEARCH_TEXT'"
second_name=${hits[1]%$'\t'*}
second_record=${hits[1]##*$'\t'}
LC_ALL=C grep -q '^[ -~]*$' <<<"$second_name" ||
  e2e_fail "the second hit '$second_name' is not plain ASCII; pick another search text"

e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY"
e2e_wait_for "User #"
[[ "$(title_record)" == 0 ]] || e2e_fail "the editor did not start on record 0"

e2e_send F4
e2e_wait_for "Choose a field to search by"
e2e_send Enter
e2e_wait_for "Enter Part of Name to Search for:"
e2e_type "$SEARCH_TEXT"
e2e_send Enter
e2e_wait_for " Select user "

# The list: the first hit highlighted on row 8, the second on row 9, keys from column 10.
row9=$(screen_row 9 | cut -c10-)
[[ "$row9" == "$second_name"* ]] || e2e_fail "the second list line is '$row9', not '$second_name'"

e2e_send Down Enter
e2e_wait_gone " Select user "
e2e_wait_for_re "User # +$second_record/"
[[ "$(title_record)" == "$second_record" ]] ||
  e2e_fail "the title line shows record '$(title_record)', expected $second_record"
e2e_capture | grep -qF "$second_name" || e2e_fail "the page does not show $second_name"

e2e_send F10
e2e_expect_exit 0
[[ ! -e "$BBS/SOWRK.\$\$\$" ]] || e2e_fail "the sort work file was left behind"
e2e_pass "the search jumped to record $second_record ($second_name)"
