#!/usr/bin/env bash
# The tree `cmake --install` makes: the program, its gzipped manual page, the help file, the
# copyright file and the changelog; the installed program answers --help, lists the demo BBS
# without a terminal, finds nothing to report in it with check, and starts the editor on it.
# With a help file installed, F1 in the installed editor must find it.
set -euo pipefail

: "${VUVI_BINARY:?VUVI_BINARY must name the vuvivuda program}"
command -v tmux >/dev/null || { echo "tmux not installed"; exit 1; }
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

BUILD_DIR="$(dirname "$VUVI_BINARY")"
PREFIX="$E2E_DIR/prefix"
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null || e2e_fail "cmake --install failed"
VUVI="$PREFIX/bin/vuvivuda"
[ -x "$VUVI" ] || e2e_fail "bin/vuvivuda not installed"
MANUAL="$PREFIX/share/man/man1/vuvivuda.1.gz"
gzip -t "$MANUAL" 2>/dev/null || e2e_fail "gzipped manual page not installed"
for doc in copyright changelog.gz; do
  [ -f "$PREFIX/share/doc/vuvivuda/$doc" ] || e2e_fail "share/doc/vuvivuda/$doc not installed"
done
if command -v groff >/dev/null; then
  manual=$(gzip -dc "$MANUAL" | groff -man -Tutf8 -P-cbou 2>&1)
  for section in "EDITOR KEYS" "SUBCOMMANDS" "ENVIRONMENT" "FILES" "EXIT STATUS"; do
    grep -q "$section" <<<"$manual" || e2e_fail "manual page lacks $section"
  done
fi

usage=$("$VUVI" --help) || e2e_fail "--help failed"
grep -qF "vuvivuda list|show|check|export|import" <<<"$usage" || e2e_fail "--help names no subcommands"
"$VUVI" list --help | grep -qF -- "--deleted" || e2e_fail "list --help"

BBS="$E2E_DIR/bbs"
"$VUVI" --make-demo "$BBS" >/dev/null
listing=$(cd "$E2E_DIR" && WREN="$BBS" "$VUVI" list </dev/null) || e2e_fail "list failed"
[ "$(head -n 1 <<<"$listing" | cut -c1-6)" = "Record" ] || e2e_fail "list has no header: $listing"
grep -qE "^0 +Wren Sysop +Night Owl +Helsinki +255 +1990-01-01" <<<"$listing" ||
  e2e_fail "list lacks the sysop: $listing"
grep -qF "Müller" <<<"$listing" || e2e_fail "list is not UTF-8"
active=$(WREN="$BBS" "$VUVI" list --format csv | tail -n +2 | grep -c ',no$' || true)
[ "$(($(wc -l <<<"$listing") - 1))" = "$active" ] || e2e_fail "list shows deleted users"

set +e
findings=$(WREN="$BBS" "$VUVI" check)
code=$?
set -e
[ "$code" = 0 ] || e2e_fail "check on the demo: exit code $code"
[ -z "$findings" ] || e2e_fail "check on the demo: $findings"

# The installed editor runs on the demo.
e2e_start -c "$BBS" -e WREN="$BBS" -e TERM=xterm-256color -- "$VUVI" 1
e2e_wait_for "User #    1/"
if [ -f "$BUILD_DIR/VUVIVUDA.HLP" ]; then
  [ -f "$PREFIX/share/vuvivuda/VUVIVUDA.HLP" ] || e2e_fail "help file not installed"
  e2e_send F1
  sleep 0.5
  e2e_hides "Help file not found" || e2e_fail "the installed editor does not find its help file"
  e2e_wait_for "Browse screen"
  e2e_send Escape
  e2e_wait_gone "Browse screen"
else
  echo "note: the build makes no VUVIVUDA.HLP yet; the help file check is left out"
fi
e2e_send F10
e2e_expect_exit 0
e2e_pass "installed tree: --help, list, check and the editor on the demo"
