#!/usr/bin/env python3
"""Writes the small seed corpus of every fuzz target into fuzz/corpus/<target>/.

Each seed follows its target's input layout (see the target's source): a few option bytes,
then length-prefixed chunks (two bytes, little-endian) and the rest. Run it again after a
layout change; the fuzzer grows its own corpus from these in the build directory.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def counted(text, capacity):
    data = text.encode("cp437")[:capacity]
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def user(name, extra_index, city="Springfield"):
    rec = bytearray(158)
    rec[0:36] = counted(name, 35)
    rec[36:62] = counted(city, 25)
    rec[62:78] = counted("Secret", 15)
    rec[104:110] = counted("18:30", 5)
    rec[110:119] = counted("01-15-92", 8)
    rec[153:155] = struct.pack("<h", extra_index)
    return bytes(rec)


def extra(name, user_index, colors=(11, 14, 10, 13, 3, 14, 14, 10, 9, 3), alias=None):
    rec = bytearray(684)
    rec[0:36] = counted(name, 35)
    rec[36:45] = counted("05-17-60", 8)
    rec[172:174] = struct.pack("<h", user_index)
    rec[174:184] = bytes(colors)
    rec[185:221] = counted(alias if alias is not None else "Handle of " + name, 35)
    return bytes(rec)


def chunk(data):
    return struct.pack("<H", len(data)) + data


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def main():
    linked = user("Alpha Caller", 0) + user("Beta Caller", -1) + user("Gamma", 1)
    extras = extra("Alpha Caller", 0) + extra("Gamma", 5) + extra("Gamma", 2, colors=(0,) * 10)
    lastread = bytes(800)
    nameidx = bytes(range(27))

    # user_load: record, options (1 name index present, 2 monochrome), 3 chunks, name index.
    for n, options in ((0, 1), (1, 3), (2, 1), (7, 0)):
        write("user_load", f"three_users_record_{n}",
              bytes([n, options]) + chunk(linked) + chunk(extras) + chunk(lastread) + nameidx)
    write("user_load", "short_files",
          bytes([0, 1]) + chunk(linked[:200]) + chunk(extras[:700]) + chunk(b"") + b"\x01")

    # system_files: presence bits, SYSINFO, MSGINFO, CONFIG chunks, WCONFIG rest.
    sysinfo = struct.pack("<i", 1234) + counted("Last One", 35) + bytes(168 - 40)
    msginfo = struct.pack("<HHH", 1, 99, 98) + bytes(400)
    config = bytearray(9711)
    config[626:634] = struct.pack("<hh", 10, 5) + bytes([1, 2, 4, 8])
    wconfig = bytearray(5788)
    wconfig[1792:1802] = bytes([7, 14, 10, 13, 3, 14, 14, 10, 9, 3])
    write("system_files", "all_present", bytes([15]) + chunk(sysinfo) + chunk(msginfo) +
          chunk(bytes(config)) + bytes(wconfig))
    write("system_files", "short_and_missing", bytes([13]) + chunk(sysinfo[:20]) +
          chunk(b"") + chunk(bytes(config[:100])) + bytes(wconfig[:6000]))

    # key_decoder: setup (mode = setup % 3, 4 bytes not UTF-8, 8 rxvt F11/F12), cut count,
    # cut seeds, stream.
    streams = {
        "legacy_keys": (0, b"ab\x1b[A\x1bOP\x1b[1;5C\x1b[15~\xc3\xa4\x1b\x1bx\x1b[200~"),
        "kitty_events": (1, b"\x1b[57441;2u\x1b[97;2u\x1b[57441;1:3u\x1b[27u\x1b[?1u\x1b[?62;c"),
        "win32_records": (2, bytes([0, 65, 0, 30, 0, 97, 0, 1, 0, 0, 0, 1, 0, 1, ord("x")])),
        "alt_eight_bit": (4, b"\xe1\xf8abc\x1b[24~"),
    }
    for name, (setup, stream) in streams.items():
        write("key_decoder", name, bytes([setup, 3]) + struct.pack("<HHH", 1, 5, 9) + stream)

    # renderer: setup (mode = setup % 3, 4 Linux console cursor codes), then frames:
    # changes (bit 7: fill attribute next), cells (where, run, char, attr), cursor.
    frame = bytes([0x83, 0x1E]) + struct.pack("<H", 0) + bytes([8, 0x41, 0x07]) + \
        struct.pack("<H", 79) + bytes([3, 0x00, 0x8F]) + struct.pack("<H", 1999) + \
        bytes([1, 0x1B, 0x70]) + bytes([10, 5]) + struct.pack("<H", 0x0607) + b"\x00"
    frame2 = bytes([0x02]) + struct.pack("<H", 160) + bytes([4, 0x9B, 0x01]) + \
        struct.pack("<H", 161) + bytes([2, 0x7F, 0x00]) + bytes([80, 25]) + \
        struct.pack("<H", 0x0007) + b"\xa5"
    for setup in range(6):
        write("renderer", f"two_frames_setup_{setup}", bytes([setup]) + frame + frame2)

    # name_list: options (1 the list exists), name chunk, list.
    write("name_list", "name_in_list", b"\x01" + chunk(b"John Smith") +
          b"BAD USER\r\njohn smith\r\n")
    write("name_list", "word_and_unended", b"\x01" + chunk(b"Eve of Doom") + b"eve\r\nLast")
    write("name_list", "no_list", b"\x00" + chunk(b"New Person") + b"")

    # answer_file: options (1 lower-case file name, 2 not in the current directory), name, file.
    answers = (b"** John Smith answered on 01-02-92\r\nQ1: yes\r\nQ2: no\r\n\r\n"
               b"** Eve answered on 02-02-92\r\nQ1: maybe\r\n")
    write("answer_file", "two_blocks", b"\x00" + chunk(b"John Smith") + answers)
    write("answer_file", "lower_case_elsewhere", b"\x03" + chunk(b"Eve") + answers)

    # editor: options (1 may write, 2 password, 4 mono), absent/present bits, record, chunks
    # in order, then the key script (bytes below 58 pick from the target's key table).
    def editor_seed(options, present, record, keys):
        body = chunk(linked) + chunk(extras)
        if not present & 4:
            body += chunk(lastread[:400])
        if present & 8:
            body += chunk(nameidx)
        if present & 16:
            body += chunk(sysinfo)
        if present & 32:
            body += chunk(struct.pack("<hh", 20, 3))
        if present & 64:
            body += chunk(bytes([7, 14, 10, 13, 3, 14, 14, 10, 9, 3]))
        if present & 128:
            body += chunk(b"Trash Name\r\n") + chunk(b"VIP One\r\n") + chunk(answers)
        return bytes([options, present, record]) + body + bytes(keys)

    F2, F4, F5, ShiftF1, ShiftF2, ShiftF4, ShiftF5, Down, PgDn, AltS, AltD, Enter, Esc = \
        1, 3, 4, 10, 11, 13, 14, 19, 23, 32, 33, 38, 39
    F3, Y, N, F10 = 2, 45, 46, 9
    write("editor", "browse_no_save", editor_seed(0, 8 | 16 | 128, 2, [Down, Down, PgDn, F3, 56, Esc]))
    write("editor", "edit_and_save", editor_seed(1, 8 | 64 | 128, 0,
                                                 [F2, ord("Z"), ord("o"), Esc, Y, F10]))
    write("editor", "quick_commands", editor_seed(1, 16, 1, [AltD, ShiftF2, AltS, ord("7"), Enter,
                                                             ShiftF4, Esc, Y, F5, Y, 56, F10]))
    write("editor", "lists_and_answers", editor_seed(1, 128, 0, [ShiftF1, Enter, 56, F3, 56,
                                                                 ShiftF5, ord("x"), Enter, 56]))
    write("editor", "search_no_save", editor_seed(0, 0, 0, [F4, Down, Esc, Down, F2, Esc, N, Esc]))
    write("editor", "empty_users_file", bytes([1, 2 | 4, 0]) + chunk(b"") + bytes([Y, Esc, Y]))


if __name__ == "__main__":
    main()
