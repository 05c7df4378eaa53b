#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a small input in its target's format (described at the top of
fuzz_<target>.cpp): a real device stream built around the worked frame, and
INI files as people and programs write them. Run it again after changing a
format; libFuzzer grows its own corpus from these in a scratch copy.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"

WORKED_FRAME = ("01100101M001001100M010001000M000100100M000000000M"
                "000101000M000111010M000001000M000011110M000110100M")


def frame_packets(frame):
    """The device's packets of one frame: each marker group as its first four
    characters and the rest ("01100101M" -> "0110", "0101M")."""
    packets = []
    group = ""
    for c in frame:
        group += c
        if c == "M":
            packets += [group[:4], group[4:]]
            group = ""
    return packets


def wire(packets):
    return b"".join(b"\n" + p.encode("latin-1") + b"\r" for p in packets)


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def framer_seeds():
    frame = frame_packets(WORKED_FRAME)
    stream = b"xyz\r" + wire(["M"] + frame + ["M"] + frame + ["M"])
    # mode, block sizes (count - 1, then size - 1 each), stream
    write("fuzz_framer", "device_stream", bytes([0x00, 2, 6, 63, 199]) + stream)
    write("fuzz_framer", "device_stream_bytewise", bytes([0x00, 0, 0]) + wire(["M"] + frame + ["M"]))
    # Sizes 1 and "1023 characters from a pattern": LF, 1023 ones, LF, 1023 zeros.
    write("fuzz_framer", "pending_limit", bytes([0x00, 1, 0, 251]) + b"\n" + b"\x001" + b"\n" + b"\x000")
    write("fuzz_framer", "two_character_delimiters",
          bytes([0x04, 2, 2, 4, 10]) + b"xA<<>>A<<1>2>>>>junk<<<<M>><3\r\n<<>><<" + b"1" * 50 + b">>zz<<tail")
    # Handler actions, one per packet in turn: fail, feed "\nM\r", set the stop
    # string to CR again (no change), nothing, feed "\n0110\r\n1" and fail.
    write("fuzz_framer", "handler_actions",
          bytes([0x50, 3, 4 | (2 << 3), 6 | (1 << 3), 0, 7 | (3 << 3), 1, 9, 30]) + stream)
    # The same, and at the seventh packet the start string becomes "<<".
    write("fuzz_framer", "handler_changes_start",
          bytes([0x70, 0, 0, 0, 0, 0, 0, 5 | (3 << 3), 1, 9, 30]) + stream)
    write("fuzz_framer", "before_settings", bytes([0x80, 1, 9, 39]) + stream)
    # Reads of one byte with delimiter steps between them: 0xFE, then the
    # choice shifted left by one, plus one for the stop string.
    write("fuzz_framer", "delimiter_steps",
          bytes([0x08, 0, 0]) + b"\n01\r" + b"\xfe\x03" + b"\n10\r" + b"\xfe\x04" + b"ab\ncd\r"
          + b"\xfe\x05" + b"\n1\r" + b"\xfe\x00" + b"\xfe\x03" + b"\n2\r")
    # Delimiters from the input: start STX, stop ETX.
    write("fuzz_framer", "own_delimiters",
          bytes([0x07, 1]) + b"\x02" + bytes([1]) + b"\x03" + bytes([0, 5]) + b"x\x02abc\x03\x02\x02d\x03e")


def assembler_seeds():
    frame = frame_packets(WORKED_FRAME)
    packets = ["M"] + frame + ["M"] + frame + ["M"]
    # flags, separator, packets
    write("fuzz_assembler", "device_packets", b"\x00\n" + "\n".join(packets).encode())
    write("fuzz_assembler", "edge_packets",
          b"\x00|" + "|".join(["0110", "0101M", "M", "m", "M ", "MM", "M", "M", "", "1 2",
                               WORKED_FRAME + WORKED_FRAME, "M"]).encode())
    write("fuzz_assembler", "failing_logs", b"\x07\n" + "\n".join(packets + ["M"]).encode())
    write("fuzz_assembler", "failing_raw_log_at_boundary", b"\x0c\n" + "\n".join(packets).encode())
    # Packets of 81920 ones and of 320 "M1" pairs: past the frame text bound.
    write("fuzz_assembler", "long_packets", b"\x10\n\x01\xff1\n\x01\x00M1\n\x01\xffM\nM")
    write("fuzz_assembler", "wide_characters",
          b"\x20\n" + "\n".join(["01100101M", "0\xf21\xf0", "M"]).encode("latin-1"))


SETTINGS = [
    ("General", [("Com port", "ttyUSB0"), ("Data Directory", "/var/log/irig/"),
                 ("Log Start Minute", "57"), ("Log Overlap", "2"), ("Use UTC", "1"),
                 ("Go Online at Startup", "1"), ("Remember Window Position", "1"),
                 ("Log Decoded Data", "1"), ("Log Raw Data", "1")]),
    ("Comnames", [("Device Name", "Quillon #1"), ("Location", "Richmond"), ("Company", "ACME")]),
    ("Window", [("Top", "10"), ("Left", "-20"), ("Width", "600"), ("Height", "340")]),
]


def settings_file(newline):
    lines = []
    for section, keys in SETTINGS:
        lines.append("[%s]" % section)
        lines += ["%s=%s" % kv for kv in keys]
    return (newline.join(lines) + newline).encode()


# Indexes into the Names and Values tables of fuzz_ini.cpp.
GENERAL, WINDOW, COMNAMES, USE_UTC, COM_PORT, TOP, LOG_START = 0, 4, 3, 9, 5, 12, 8
ONE, ZERO, EMPTY, PADDED, QUOTED, EURO, LINE_BREAK, LONE_SURROGATE = 0, 1, 2, 3, 4, 12, 14, 15


def ini_seed(flags, file_bytes, operations):
    data = bytes([flags, len(file_bytes) & 0xFF, len(file_bytes) >> 8]) + file_bytes
    for op in operations:
        data += bytes(op)
    return data


# (operation, section, key, value...): 0 writes, 3 reads the file again.
EDITS = [
    (0, GENERAL, USE_UTC, ZERO),
    (0, GENERAL, 6, PADDED),          # "COM PORT" in another case, padded value
    (3,),
    (0, WINDOW, TOP, 0xE2, ord("9"), ord("8"), ord("7"), 200),  # a value of 3216 characters
    (0, 16, 17, QUOTED),              # new section A, key a
    (0, COMNAMES, 0xC3, ord("K"), 0xF0, 0xFD, EURO),  # raw key "K\u0100\u212A"
    (0, GENERAL, LOG_START, LINE_BREAK),  # refused
    (0, GENERAL, 20, ONE),            # key "[x": refused
    (3,),
]


def ini_seeds():
    crlf = settings_file("\r\n")
    lf = settings_file("\n")
    write("fuzz_ini", "program_settings_crlf", ini_seed(0, crlf, EDITS))
    write("fuzz_ini", "program_settings_lf", ini_seed(0, lf, EDITS))
    write("fuzz_ini", "bom_utf8", ini_seed(0, b"\xef\xbb\xbf" + lf.replace(b"Richmond", "Zürich".encode()), EDITS))
    latin1 = ("; written by hand\r\n[Comnames]\r\nLocation=M\u00fcnchen\r\n  device name = \"Quillon #1\" \r\n"
              ";Company=nobody\r\n\r\n[general]\r\nuse utc=\r\n[\u00c9t\u00e9]\r\nk=\u00b0\r\n").encode("latin-1")
    write("fuzz_ini", "latin1_comments", ini_seed(0, latin1, EDITS + [(0, 19, 25, EURO), (3,)]))
    write("fuzz_ini", "lone_cr_no_final_line_end",
          ini_seed(0, b"[General]\rUse UTC=0\r[Window]\rTop=5", EDITS))
    write("fuzz_ini", "duplicates",
          ini_seed(0, b"[General]\nUse UTC=1\nuse utc=0\n[Window]\n[general]\nCom port=x\n=empty key\n[]\n", EDITS))
    write("fuzz_ini", "lone_surrogate", ini_seed(0, lf, [(0, GENERAL, COM_PORT, LONE_SURROGATE), (3,)]))
    # Through real files: an existing file, and none at all.
    write("fuzz_ini", "file_crlf", ini_seed(1, crlf, EDITS[:2] + [(3,), (7,)] + EDITS[3:]))
    write("fuzz_ini", "file_missing", ini_seed(3, b"", [(0, GENERAL, USE_UTC, ONE), (3,)] + EDITS))


if __name__ == "__main__":
    framer_seeds()
    assembler_seeds()
    ini_seeds()
