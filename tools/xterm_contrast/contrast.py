#!/usr/bin/env python3
"""Reads xterm window dumps (xwd) of the editor's 80x25 screen and measures the contrast of
its texts: the glyph and background colour of every cell, grouped by the VGA attribute the
cell has, as a WCAG contrast ratio beside the one the same attribute has on a VGA palette.

The attribute of each cell comes from the truecolor dump of the same screen, where the
terminal shows the exact VGA colours; the other dumps give what the terminal really shows.

  contrast.py png DUMP.xwd OUT.png    the dump as a PNG, to look at
  contrast.py report DIR              the table for every DIR/<screen>-<mode>.xwd
Only the Python standard library is used.
"""

import collections
import os
import struct
import sys
import zlib

COLUMNS, ROWS = 80, 25
INTERNAL_BORDER = 2  # xterm's default internalBorder
MODES = ("256", "16", "truecolor")

VGA = (0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF)

# What each attribute is on the screens the measuring script takes.
BROWSE_LABELS = {0x0A: "frame and title line", 0x0B: "field labels", 0x0E: "field values",
                 0x07: "field brackets", 0x03: "labels of computed fields",
                 0x0D: "date, clock and bottom line", 0x0F: "user number",
                 0x0C: "flag set letters", 0x70: "key bar"}
HELP_LABELS = {0x70: "help body text and frame", 0x1F: "help title",
               0x0E: "chosen cross-reference", 0x7E: "cross-references",
               0x7B: "keys (highlight 1)", 0x7F: "headings (highlight 2)",
               0x7A: "warnings (highlight 3)"}
LABELS = {
    "browse": BROWSE_LABELS,
    "help": HELP_LABELS,
    "help2": HELP_LABELS,
    "searchmenu": {0x7E: "F4 prompt", 0x70: "F4 menu items and frame", 0x71: "F4 popup title",
                   0x0E: "F4 chosen item"},
    "searchentry": {0x70: "F4 prompt, input field and frame", 0x71: "F4 popup title"},
}
# The cells measured on each screen (top, left, bottom, right; 0-based, inclusive): the
# window the screen opens; the rest of the screen is the browse screen's.
REGIONS = {
    "help": (1, 1, 22, 78),
    "help2": (1, 1, 22, 78),
    "searchmenu": (4, 19, 15, 59),
    "searchentry": (2, 4, 5, 74),
}


class Dump:
    """An xwd dump of a TrueColor window: 32 bits a pixel."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        fields = struct.unpack(">25I", data[:100])
        (header_size, _version, pixmap_format, depth, self.width, self.height, _xoffset,
         byte_order, _unit, _bit_order, _pad, bits_per_pixel, self.bytes_per_line, _visual,
         red_mask, green_mask, blue_mask, _bits_rgb, _entries, ncolors, self.window_width,
         self.window_height, _x, _y, self.border) = fields
        if pixmap_format != 2 or bits_per_pixel != 32 or depth != 24:
            sys.exit(f"{path}: not a 24-bit ZPixmap dump")
        if (red_mask, green_mask, blue_mask) != (0xFF0000, 0xFF00, 0xFF):
            sys.exit(f"{path}: unexpected colour masks")
        self.order = "<" if byte_order == 0 else ">"
        self.pixels = data[header_size + 12 * ncolors:]

    def pixel(self, x, y):
        at = y * self.bytes_per_line + 4 * x
        (value,) = struct.unpack_from(self.order + "I", self.pixels, at)
        return value & 0xFFFFFF

    def cell_size(self):
        inner_w = self.window_width - 2 * INTERNAL_BORDER
        inner_h = self.window_height - 2 * INTERNAL_BORDER
        if inner_w % COLUMNS or inner_h % ROWS:
            sys.exit(f"window {self.window_width}x{self.window_height} is not 80x25 cells")
        return inner_w // COLUMNS, inner_h // ROWS

    def cells(self):
        """(glyph colour or None, background colour) of every cell, row by row."""
        cw, ch = self.cell_size()
        origin = self.border + INTERNAL_BORDER
        result = []
        for row in range(ROWS):
            line = []
            for column in range(COLUMNS):
                counts = collections.Counter(
                    self.pixel(origin + column * cw + x, origin + row * ch + y)
                    for y in range(ch) for x in range(cw))
                ranked = counts.most_common()
                background = ranked[0][0]
                glyph = ranked[1][0] if len(ranked) > 1 else None
                line.append((glyph, background))
            result.append(line)
        return result

    def write_png(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                raw += self.pixel(x, y).to_bytes(3, "big")

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            f.write(chunk(b"IEND", b""))


def luminance(rgb):
    total = 0.0
    for weight, shift in ((0.2126, 16), (0.7152, 8), (0.0722, 0)):
        c = ((rgb >> shift) & 0xFF) / 255.0
        total += weight * (c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4)
    return total


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def vga_index(rgb):
    """The VGA colour shown exactly as rgb, or None."""
    return VGA.index(rgb) if rgb in VGA else None


def attributes(truecolor_cells):
    """The VGA attribute of every cell that shows a glyph in the truecolor dump."""
    result = {}
    for row, line in enumerate(truecolor_cells):
        for column, (glyph, background) in enumerate(line):
            if glyph is None:
                continue
            fg, bg = vga_index(glyph), vga_index(background)
            if fg is None or bg is None or bg > 7:
                continue  # the cursor, or a colour no VGA attribute gives
            result[(row, column)] = fg | bg << 4
    return result


def measure(attrs, cells):
    """For each attribute: a Counter of the (glyph, background) pairs its cells show."""
    pairs = collections.defaultdict(collections.Counter)
    for (row, column), attr in attrs.items():
        glyph, background = cells[row][column]
        if glyph is not None:
            pairs[attr][(glyph, background)] += 1
    return pairs


def report(directory):
    """Prints the table; returns the texts lower than on VGA in 256 colours or truecolor."""
    screens = sorted({name.rsplit("-", 1)[0] for name in os.listdir(directory)
                      if name.endswith(".xwd")})
    print("| screen | text | attr | VGA | " + " | ".join(MODES) + " | cells |")
    print("|---|---|---|---|" + "---|" * len(MODES) + "---|")
    lower = []
    for screen in screens:
        true_path = os.path.join(directory, f"{screen}-truecolor.xwd")
        if not os.path.exists(true_path):
            continue
        top, left, bottom, right = REGIONS.get(screen, (0, 0, ROWS - 1, COLUMNS - 1))
        attrs = {place: attr for place, attr in attributes(Dump(true_path).cells()).items()
                 if top <= place[0] <= bottom and left <= place[1] <= right}
        measured = {}
        for mode in MODES:
            path = os.path.join(directory, f"{screen}-{mode}.xwd")
            if os.path.exists(path):
                measured[mode] = measure(attrs, Dump(path).cells())
        labels = LABELS.get(screen, {})
        for attr in sorted(set(attrs.values()), key=lambda a: (labels.get(a, "~"), a)):
            wanted = contrast(VGA[attr & 0x0F], VGA[attr >> 4])
            columns = []
            for mode in MODES:
                pairs = measured.get(mode, {}).get(attr)
                if not pairs:
                    columns.append("-")
                    continue
                (glyph, background), count = pairs.most_common(1)[0]
                ratio = contrast(glyph, background)
                text = f"{ratio:.2f} ({glyph:06X} on {background:06X})"
                if count < sum(pairs.values()):
                    text += f" +{sum(pairs.values()) - count} cells otherwise"
                if ratio + 0.005 < wanted:
                    text = f"**{text}** lower"
                    if mode != "16":
                        lower.append((screen, attr, mode))
                columns.append(text)
            cells = len([a for a in attrs.values() if a == attr])
            print(f"| {screen} | {labels.get(attr, 'other')} | {attr:02X}h | {wanted:.2f} | "
                  + " | ".join(columns) + f" | {cells} |")
    return lower


def main(argv):
    if len(argv) == 4 and argv[1] == "png":
        Dump(argv[2]).write_png(argv[3])
        return 0
    if len(argv) == 3 and argv[1] == "report":
        lower = report(argv[2])
        for screen, attr, mode in lower:
            print(f"lower than on VGA: {screen} {attr:02X}h in {mode} colours", file=sys.stderr)
        return 1 if lower else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
