#!/usr/bin/env bash
# The editor in a real terminal on the demo BBS: starts on the user given on the command line,
# browses, switches pages, leaves with F10 and leaves the banner in the shell; an empty user
# file answered No ends with "User files not found !" and exit code 1.
set -euo pipefail

: "${VUVI_BINARY:?VUVI_BINARY must name the vuvivuda program}"
: "${VUVI_SOURCE:?VUVI_SOURCE must name the source directory}"
command -v tmux >/dev/null || { echo "tmux not installed"; exit 1; }
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # the row slices below count characters, not bytes

e2e_demo_bbs

# Counted string of record n of USERS.BBS at an offset.
user_text() {
  e2e_counted "$BBS/USERS.BBS" $(($1 * 158 + $2)) | iconv -f CP437 -t UTF-8
}

e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI_BINARY" 1
e2e_wait_for "User #    1/"
screen=$(e2e_capture)
grep -qF "$(user_text 1 0)" <<<"$screen" || e2e_fail "record 1's name not shown"
grep -qF "1 Help │2 Edit │3 Quest│4 Find │5 Trash│6 Add  │7 Color│8 Flags│9 Attr │10 Exit" \
  <<<"$screen" || e2e_fail "key bar 1 missing"
grep -qF "║ Name:       [" <<<"$screen" || e2e_fail "page 1 template missing"
grep -qE "╡[0-9]{2}\.[0-9]{2}\.[0-9]{2}  [0-9]{2}:[0-9]{2}╞" <<<"$screen" || e2e_fail "clock missing"
# Every cell of the template outside the value areas is as the page layout draws it: the labels
# (columns 1-15), the panel with its labels (56-77 on rows 2-16, 56-67 below) and the frame.
layout="$VUVI_SOURCE/tools/cruncher/page1_layout.txt"
mapfile -t shown <<<"$screen"
mapfile -t expected < <(grep -v '^#' "$layout")
for row in $(seq 2 23); do
  have="${shown[row - 1]}" want="${expected[row - 1]}"
  [ "${have:0:15}" = "${want:0:15}" ] || e2e_fail "row $row labels: '${have:0:15}'"
  if ((row <= 16)); then
    [ "${have:55:22}" = "${want:55:22}" ] || e2e_fail "row $row panel: '${have:55:22}'"
  else
    [ "${have:55:12}" = "${want:55:12}" ] || e2e_fail "row $row panel: '${have:55:12}'"
  fi
  [ "${have:79:1}" = "${want:79:1}" ] || e2e_fail "row $row right frame"
done
[ "${shown[23]}" = "╚═════╡ VUVIVUDA 1.17  (c) 2026 the VUVIVUDA developers for Wrenlink BBS ╞═════╝" ] ||
  e2e_fail "row 24: '${shown[23]}'"
e2e_pass "starts on record 1 with page 1 exactly as the template, key bar and clock"

e2e_send Down
e2e_wait_for "User #    2/"
grep -qF "$(user_text 2 0)" <<<"$(e2e_capture)" || e2e_fail "record 2's name not shown"
e2e_send C-Right
e2e_wait_for "User #   12/"
e2e_send Home
e2e_wait_for "User #    0/"
e2e_pass "Down, Ctrl-Right and Home move through the users"

e2e_send PageDown
e2e_wait_for "General information"
e2e_send PageUp
e2e_wait_for "║ Name:       ["
e2e_pass "PgDn and PgUp switch the pages"

e2e_send F10
e2e_expect_exit 0
e2e_expect_restored
e2e_wait_for "Wrenlink User File Editor Version 1.17"
e2e_kill
e2e_pass "F10 ends with exit code 0, the terminal restored and the banner left in the shell"

EMPTY="$E2E_DIR/empty"
mkdir "$EMPTY"
: >"$EMPTY/USERS.BBS"
e2e_start -c "$EMPTY" -e WREN="$EMPTY" -e TERM=xterm-256color -- "$VUVI_BINARY"
e2e_wait_for "Add one user to userfiles ?"
e2e_send n
e2e_expect_exit 1
e2e_expect_restored
e2e_wait_for "User files not found !"
[ "$(stat -c %s "$EMPTY/USERS.BBS")" = 0 ] || e2e_fail "USERS.BBS was written"
e2e_pass "an empty user file answered No ends with exit code 1"
