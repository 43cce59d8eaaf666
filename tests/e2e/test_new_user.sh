#!/usr/bin/env bash
# F6 in a real terminal on the demo BBS: the new user is appended with the password of the
# option (which wins over the environment), edit mode opens on it, a typed name is saved into
# both records. A new-user password the password field cannot hold is refused at start-up.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

e2e_demo_bbs

size() { stat -c %s "$1"; }

# Refusals come before the terminal is taken, on stderr, with exit code 2.
for how in env option; do
  set +e
  if [ "$how" = env ]; then
    message=$(VUVIVUDA_NEWUSER_PASSWORD=SixteenCharacter "$VUVI_BINARY" 2>&1 </dev/null)
  else
    message=$("$VUVI_BINARY" --new-user-password SixteenCharacter 2>&1 </dev/null)
  fi
  code=$?
  set -e
  [ "$code" = 2 ] || e2e_fail "a 16-character password from the $how gave exit code $code"
  grep -qF "password field holds at most 15" <<<"$message" ||
    e2e_fail "no clear message for the $how: $message"
done
e2e_pass "over-long new-user passwords refused with exit code 2"

users_before=$(($(size "$BBS/USERS.BBS") / 158))
extras_before=$(($(size "$BBS/WUSERS.BBS") / 684))
lastread_before=$(($(size "$BBS/LASTREAD.BBS") / 400))

e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -e VUVIVUDA_NEWUSER_PASSWORD=FromEnv \
  -- "$VUVI_BINARY" --new-user-password FromOption
e2e_wait_for "User #"
e2e_send F6
e2e_wait_for " Add user ? "
e2e_send y
e2e_wait_for "User #$(printf '%5d' "$users_before")/$((users_before + 1))"
e2e_wait_for "ESC Exit"
e2e_wait_for "Not yet commented"
e2e_type "Zed Newcomer"
e2e_wait_for "Zed Newcomer"
e2e_send Escape
e2e_wait_for " Save changes ? "
e2e_send y
e2e_wait_gone " Save changes ? "
e2e_wait_for "10 Exit"
e2e_send F10
e2e_expect_exit 0

[ "$(size "$BBS/USERS.BBS")" = $(((users_before + 1) * 158)) ] || e2e_fail "USERS.BBS did not grow by one"
[ "$(size "$BBS/WUSERS.BBS")" = $(((extras_before + 1) * 684)) ] || e2e_fail "WUSERS.BBS did not grow by one"
if [ "$lastread_before" = "$users_before" ]; then
  [ "$(size "$BBS/LASTREAD.BBS")" = $(((lastread_before + 1) * 400)) ] || e2e_fail "LASTREAD.BBS not in step"
fi
user=$((users_before * 158))
extra=$((extras_before * 684))
[ "$(e2e_counted "$BBS/USERS.BBS" "$user")" = "Zed Newcomer" ] || e2e_fail "the typed name was not saved"
[ "$(e2e_counted "$BBS/USERS.BBS" $((user + 62)))" = "FromOption" ] ||
  e2e_fail "password '$(e2e_counted "$BBS/USERS.BBS" $((user + 62)))', not the option's"
[ "$(e2e_i16 "$BBS/USERS.BBS" $((user + 153)))" = "$extras_before" ] || e2e_fail "ExtraIndex wrong"
[ "$(e2e_counted "$BBS/WUSERS.BBS" "$extra")" = "Zed Newcomer" ] || e2e_fail "extra record name not saved"
[ "$(e2e_i16 "$BBS/WUSERS.BBS" $((extra + 172)))" = "$users_before" ] || e2e_fail "UserIndex wrong"
e2e_pass "F6 appended user $users_before, named in edit mode, password from the option"
