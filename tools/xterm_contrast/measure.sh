#!/bin/sh
# Measures the contrast of the editor's texts in a real, stock xterm: runs the editor on a demo
# BBS in xterm under Xvfb with 256 colours (TERM=xterm-256color), 16 colours (TERM=xterm) and
# truecolor (COLORTERM=truecolor), opens the browse screen, help and the F4 search with
# xdotool, dumps the window after each step and prints the table contrast.py makes of it.
#
#   tools/xterm_contrast/measure.sh [PROGRAM [OUTDIR]]
#
# PROGRAM defaults to build/vuvivuda, OUTDIR (the dumps, as .xwd and .png) to
# build/xterm-contrast. Needs the Debian packages xvfb, xterm, x11-apps (xwd), xdotool and python3.
# Exits 1 when a text measures lower than on a VGA palette in 256 colours or truecolor.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-build/vuvivuda}")
out=${2:-build/xterm-contrast}
for tool in Xvfb xterm xdotool xwd python3; do
  command -v "$tool" >/dev/null || { echo "measure.sh: $tool is missing" >&2; exit 2; }
done
mkdir -p "$out"
out=$(realpath "$out")

work=$(mktemp -d)
xvfb_pid=
xterm_pid=
cleanup() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$program" --make-demo "$work/demo" >/dev/null

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# Each key, then time for the editor to draw before the dump.
press() { xdotool key --delay 100 "$@"; sleep 0.7; }
dump() { xwd -silent -id "$window" -out "$out/$1-$mode.xwd"; }

for mode in 256 16 truecolor; do
  case $mode in
    256) term=xterm-256color colorterm= ;;
    16) term=xterm colorterm= ;;
    truecolor) term=xterm-256color colorterm=truecolor ;;
  esac
  # Stock xterm: no resources of the user's (none loaded into this X server, HOME empty),
  # the default font and palette; only the size and place are given.
  # xterm takes COLORTERM out of its child's environment: it is set in the child.
  env -u XENVIRONMENT -u XAPPLRESDIR -u XUSERFILESEARCHPATH -u COLORTERM -u NO_COLOR \
    HOME="$work" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    xterm -geometry 80x25+0+0 -tn "$term" -e sh -c \
    'cd "$1" && if [ -n "$3" ]; then export COLORTERM="$3"; fi && exec "$2"' sh \
    "$work/demo" "$program" "$colorterm" 2>"$work/xterm.log" &
  xterm_pid=$!
  window=$(xdotool search --sync --onlyvisible --pid "$xterm_pid" | head -n 1)
  xdotool windowfocus --sync "$window"
  sleep 1.5
  dump browse
  press F1
  dump help
  press Next
  dump help2
  press Escape F4
  dump searchmenu
  press Return
  xdotool type --delay 100 wren
  sleep 0.7
  dump searchentry
  press Escape Escape F10
  kill "$xterm_pid" 2>/dev/null || true
  wait "$xterm_pid" 2>/dev/null || true
  xterm_pid=
done

for shot in "$out"/*.xwd; do python3 "$here/contrast.py" png "$shot" "${shot%.xwd}.png"; done
echo "xterm: $(xterm -version), default font and palette, $(date +%Y-%m-%d)"
python3 "$here/contrast.py" report "$out"
