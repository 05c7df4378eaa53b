#!/usr/bin/env python3
"""The device's raw lines into a file, as a user's own script would take them.

    naive_reader.py PORT RAW_LOG

Opens the serial port (a pseudo-terminal in pty_bench), sets it raw and reads
it; every packet, the characters between a line feed and the next carriage
return, is appended to RAW_LOG as one line ending in CR LF, written out at
once so that others can follow the file. Bytes before the first line feed are
dropped. Runs until killed.
"""

import os
import sys
import termios
import tty


def open_port(path):
    fd = os.open(path, os.O_RDONLY | os.O_NOCTTY)
    tty.setraw(fd, termios.TCSANOW)
    return fd


def packets(fd):
    """Yields each packet's text as its carriage return arrives."""
    pending = b""
    in_packet = False
    while True:
        data = os.read(fd, 4096)
        if not data:
            return
        at = 0
        while at < len(data):
            if not in_packet:
                start = data.find(b"\n", at)
                if start < 0:
                    break
                in_packet = True
                at = start + 1
            end = data.find(b"\r", at)
            if end < 0:
                pending += data[at:]
                break
            yield pending + data[at:end]
            pending = b""
            in_packet = False
            at = end + 1


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    fd = open_port(sys.argv[1])
    # Line buffered: each line is on disk as soon as it is complete.
    with open(sys.argv[2], "a", buffering=1, encoding="latin-1", newline="") as log:
        for packet in packets(fd):
            log.write(packet.decode("latin-1") + "\r\n")


if __name__ == "__main__":
    main()
