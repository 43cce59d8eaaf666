#!/usr/bin/env bash
# F4 in a real terminal: a name search on the demo BBS that finds several users, Down to the
# second hit, Enter; the title line then shows that user's record number.
set -euo pipefail

: "${VUVI_BINARY:?VUVI_BINARY must name the vuvivuda program}"
command -v tmux >/dev/null || { echo "tmux not installed"; exit 1; }
command -v iconv >/dev/null || { echo "iconv not installed"; exit 1; }

SEARCH_TEXT=wilson
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vuvi-e2e-search-XXXXXX")
SOCKET="vuvi-e2e-search-$$"
SESSION=search

cleanup() {
  tmux -L "$SOCKET" kill-server 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  tmux -L "$SOCKET" capture-pane -p -t "$SESSION" >&2 2>/dev/null || true
  exit 1
}

screen_text() { tmux -L "$SOCKET" capture-pane -p -t "$SESSION"; }

# Waits (up to 10 s) until the screen shows the text.
wait_for() {
  local text=$1
  for _ in $(seq 1 200); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "the screen never showed '$text'"
}

# Row n of the screen with one byte per cell (the terminal's glyphs back in code page 437).
screen_row() { screen_text | sed -n "$1p" | iconv -f UTF-8 -t CP437 -c; }

# The number in the title line (row 1, columns 11-15).
title_record() { screen_row 1 | cut -c11-15 | tr -d ' '; }

# USERS.BBS: the names (bytes as stored) and record numbers of the users whose name holds the
# search text in any letter case, in byte order of the names.
expected_hits() {
  local file=$1 size count i len name
  size=$(stat -c %s "$file")
  count=$((size / 158))
  for ((i = 0; i < count; i++)); do
    len=$(od -An -tu1 -j $((i * 158)) -N1 "$file" | tr -d ' ')
    ((len > 35)) && len=35
    name=$(dd if="$file" bs=1 skip=$((i * 158 + 1)) count="$len" 2>/dev/null)
    if LC_ALL=C grep -qiF -- "$SEARCH_TEXT" <<<"$name"; then printf '%s\t%d\n' "$name" "$i"; fi
  done | LC_ALL=C sort
}

"$VUVI_BINARY" --make-demo "$WORK/bbs" >/dev/null

mapfile -t hits < <(expected_hits "$WORK/bbs/USERS.BBS")
((${#hits[@]} >= 2)) || fail "the demo holds fewer than two users named like '$SEARCH_TEXT'"
second_name=${hits[1]%$'\t'*}
second_record=${hits[1]##*$'\t'}
# The list line is read from the terminal, which shows only plain ASCII names unchanged.
LC_ALL=C grep -q '^[ -~]*$' <<<"$second_name" || fail "pick a search text whose second hit is ASCII"

tmux -L "$SOCKET" -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 \
  "cd '$WORK/bbs' && WREN='$WORK/bbs' TERM=xterm-256color exec '$VUVI_BINARY'"

wait_for "User #"
[[ "$(title_record)" == 0 ]] || fail "the editor did not start on record 0"

tmux -L "$SOCKET" send-keys -t "$SESSION" F4
wait_for "Choose a field to search by"
tmux -L "$SOCKET" send-keys -t "$SESSION" Enter
wait_for "Enter Part of Name to Search for:"
tmux -L "$SOCKET" send-keys -t "$SESSION" -l "$SEARCH_TEXT"
tmux -L "$SOCKET" send-keys -t "$SESSION" Enter
wait_for " Select user "

# The list: first hit highlighted on row 8, the second on row 9, keys from column 10.
row9=$(screen_row 9 | cut -c10-)
[[ "$row9" == "$second_name"* ]] || fail "the second list line is '$row9', not '$second_name'"

tmux -L "$SOCKET" send-keys -t "$SESSION" Down
tmux -L "$SOCKET" send-keys -t "$SESSION" Enter
for _ in $(seq 1 200); do
  if ! screen_text | grep -qF " Select user " && [[ "$(title_record)" == "$second_record" ]]; then
    break
  fi
  sleep 0.05
done
screen_text | grep -qF " Select user " && fail "the hit list is still open"
[[ "$(title_record)" == "$second_record" ]] ||
  fail "the title line shows record '$(title_record)', expected $second_record"
screen_text | grep -qF "$second_name" || fail "the page does not show $second_name"

tmux -L "$SOCKET" send-keys -t "$SESSION" F10
for _ in $(seq 1 100); do
  tmux -L "$SOCKET" has-session -t "$SESSION" 2>/dev/null || break
  sleep 0.05
done
[[ ! -e "$WORK/bbs/SOWRK.\$\$\$" ]] || fail "the sort work file was left behind"
echo "PASS: the search jumped to record $second_record ($second_name)"
