#!/usr/bin/env bash
# The terminal layer in a real terminal (tmux): every code page 437 byte shows its glyph,
# colours arrive as ANSI colours (none in monochrome), a hostile text is shown and not
# obeyed, and the terminal is back in normal mode after the end.
source "$(dirname "$0")/lib.sh"
PROBE="${VUVI_PROBE:-$(dirname "${VUVI_BINARY:?}")/tools/terminal_probe/terminal_probe}"
[ -x "$PROBE" ] || { echo "FAIL: terminal_probe not built at $PROBE"; exit 1; }

expected="$E2E_DIR/expected"
cat >"$expected" <<'EOF'
0x| ☺☻♥♦♣♠•◘○◙♂♀♪♫☼|
1x|►◄↕‼¶§▬↨↑↓→←∟↔▲▼|
2x| !"#$%&'()*+,-./|
3x|0123456789:;<=>?|
4x|@ABCDEFGHIJKLMNO|
5x|PQRSTUVWXYZ[\]^_|
6x|`abcdefghijklmno|
7x|pqrstuvwxyz{|}~⌂|
8x|ÇüéâäàåçêëèïîìÄÅ|
9x|ÉæÆôöòûùÿÖÜ¢£¥₧ƒ|
Ax|áíóúñÑªº¿⌐¬½¼¡«»|
Bx|░▒▓│┤╡╢╖╕╣║╗╝╜╛┐|
Cx|└┴┬├─┼╞╟╚╔╩╦╠═╬╧|
Dx|╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀|
Ex|αßΓπΣσµτΦΘΩδ∞φε∩|
EOF
printf 'Fx|≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\xc2\xa0|\n' >>"$expected"  # FFh: the no-break space

e2e_start -- "$PROBE"
e2e_wait_for "Fx|"
e2e_capture | head -16 >"$E2E_DIR/shown"
diff "$expected" "$E2E_DIR/shown" >&2 || e2e_fail "glyph table differs"
e2e_pass "all 256 glyphs"

# The name that tries to clear the screen and change colours is shown as text.
e2e_capture | grep -qF "Name: ←[2J←[31mNAME•" || e2e_fail "hostile text not shown as glyphs"
e2e_capture | head -1 | grep -qF "0x|" || e2e_fail "the screen was cleared by data"
e2e_pass "hostile bytes shown, not obeyed"

colours="$(e2e_capture -e | sed -n 17p)"
esc=$'\e'
case "$colours" in
  *"${esc}[93m${esc}[44myellow-on-blue"*) ;;
  *) e2e_fail "yellow on blue not drawn as 93/44: $(printf %q "$colours")" ;;
esac
case "$colours" in
  *"${esc}[5m${esc}[92mblinking-green"*) ;;
  *) e2e_fail "blinking light green not drawn as 5/92" ;;
esac
case "$colours" in
  *"${esc}[30m${esc}[47mreverse"*) ;;
  *) e2e_fail "black on grey not drawn as 30/47" ;;
esac
[ "$(e2e_pane '#{alternate_on} #{cursor_flag}')" = "1 0" ] || e2e_fail "not on the alternate screen with the cursor hidden"
e2e_send C-q
e2e_expect_exit 0
e2e_expect_restored
e2e_capture | grep -qF "terminal_probe: done" || e2e_fail "closing lines missing"
e2e_pass "colours, and the terminal restored after the end"

# Monochrome: NO_COLOR gives attributes only.
e2e_kill
e2e_start -e NO_COLOR=1 -- "$PROBE"
e2e_wait_for "Fx|"
mono="$(e2e_capture -e | sed -n 17p)"
case "$mono" in
  *"${esc}[1myellow-on-blue"*) ;;
  *) e2e_fail "monochrome yellow on blue is not bold: $(printf %q "$mono")" ;;
esac
case "$mono" in
  *"${esc}[7mreverse"*) ;;
  *) e2e_fail "monochrome 70h is not reverse video" ;;
esac
if e2e_capture -e | grep -qE "${esc}\[(3[0-7]|4[0-7]|9[0-7])m"; then
  e2e_fail "colour codes in monochrome"
fi
e2e_send C-q
e2e_expect_exit 0
e2e_expect_restored
e2e_pass "monochrome"
