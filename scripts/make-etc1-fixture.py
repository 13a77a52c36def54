#!/usr/bin/env python3
"""Writes the ETC1 test fixture: a 22 x 13 RGB pattern as PNG and the same
picture encoded by etc1tool (PKM with its header), in Tests/Fixtures/Textures.
Run again only to change the fixture; the tests read the files it wrote."""
import os
import struct
import subprocess
import zlib

WIDTH, HEIGHT = 22, 13
here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "Tests", "Fixtures", "Textures")
name = os.path.join(out, "pattern-%dx%d" % (WIDTH, HEIGHT))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


# Smooth ramps on the left (differential blocks), a hard checker on the
# right (individual blocks).
rows = b""
for y in range(HEIGHT):
    rows += b"\0"
    for x in range(WIDTH):
        if x < 12:
            r, g, b = 100 + 2 * x, 83 + 3 * y, 61 + x + y
        else:
            r, g, b = x * 11, y * 19, ((x // 3 + y // 2) % 2) * 200
        rows += bytes([r, g, b])
header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
os.makedirs(out, exist_ok=True)
with open(name + ".png", "wb") as f:
    f.write(png)
subprocess.run(["etc1tool", name + ".png", "--encode", "-o", name + ".pkm"], check=True)
