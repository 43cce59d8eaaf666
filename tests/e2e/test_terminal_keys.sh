#!/usr/bin/env bash
# Keys typed in a real terminal (tmux) arrive as the BIOS key codes the editor acts on.
source "$(dirname "$0")/lib.sh"
PROBE="${VUVI_PROBE:-$(dirname "${VUVI_BINARY:?}")/tools/terminal_probe/terminal_probe}"
[ -x "$PROBE" ] || { echo "FAIL: terminal_probe not built at $PROBE"; exit 1; }

e2e_start -- "$PROBE"
e2e_wait_for "Ctrl-Q quits"
e2e_wait_for "Shift: 00"

count=0
# press KEY CODE : sends one key by its tmux name and waits for its code on the screen.
press() {
  count=$((count + 1))
  e2e_send "$1"
  e2e_wait_for "Key #$count: $2" 5
}
type_text() {
  count=$((count + 1))
  e2e_type "$1"
  e2e_wait_for "Key #$count: $2" 5
}

press F1 3B00; press F2 3C00; press F3 3D00; press F4 3E00; press F5 3F00
press F6 4000; press F7 4100; press F8 4200; press F9 4300; press F10 4400
press S-F1 5400; press S-F2 5500; press S-F3 5600; press S-F4 5700; press S-F5 5800
press S-F10 5D00
press M-a 1E00; press M-d 2000; press M-f 2100; press M-s 1F00; press M-x 2D00
press Up 4800; press Down 5000; press Left 4B00; press Right 4D00
press C-Left 7300; press C-Right 7400
press Home 4700; press End 4F00; press PPage 4900; press NPage 5100; press IC 5200; press DC 5300
press C-Home 7700; press C-End 7500; press C-PPage 8400; press C-NPage 7600
press BTab 0F00; press Enter 000D; press Tab 0009; press BSpace 0008
press C-p 0010; press C-r 0012; press C-t 0014; press C-y 0019
type_text "ä" 0084
type_text "Ö" 0099
press Escape 001B
press a 0061
# A character outside code page 437 is ignored: the next key is the next count.
e2e_type "€"
press b 0062
e2e_pass "$count keys decoded"

e2e_send C-q
e2e_expect_exit 0
e2e_expect_restored
e2e_capture | grep -qF "last key 0062" || e2e_fail "closing lines missing"
e2e_pass "terminal restored"
