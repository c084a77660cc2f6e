#!/usr/bin/env python3
"""Writes the progress dialog's animation: a 32 x 32 spinner of eight dots
whose bright dot turns one step per frame, as an endlessly looping animated
GIF. The program looks for it as "progress.avi" in the program folder; the
image reader recognises the format from the content, not the name.

Usage: make-progress-animation.py OUTPUT
"""
import math
import struct
import sys

SIZE = 32
FRAMES = 8
DELAY = 10  # hundredths of a second per frame
DOTS = 8
RADIUS = 11.0  # from the centre to the middle of a dot
DOT_RADIUS = 3.2

# Index 0 is the transparent background; the dots fade from navy to light grey
# behind the bright one.
PALETTE = [
    (255, 255, 255),
    (0, 0, 128),
    (64, 64, 160),
    (112, 112, 184),
    (152, 152, 204),
    (184, 184, 220),
    (208, 208, 232),
    (224, 224, 240),
]
MIN_CODE_SIZE = 3  # eight colours
MAX_CODE = 4096


class BitWriter:
    """Packs variable-width codes into bytes, least significant bit first."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.bits = 0

    def write(self, code, width):
        self.acc |= code << self.bits
        self.bits += width
        while self.bits >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.bits -= 8

    def finish(self):
        if self.bits:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def lzw_encode(pixels, min_code_size):
    """The GIF variant of LZW: codes grow from min_code_size + 1 to 12 bits,
    and the table starts over with a clear code when it is full."""
    clear = 1 << min_code_size
    end = clear + 1
    writer = BitWriter()

    def fresh_table():
        return {bytes([i]): i for i in range(clear)}

    table = fresh_table()
    next_code = end + 1
    width = min_code_size + 1
    writer.write(clear, width)

    word = b""
    for p in pixels:
        longer = word + bytes([p])
        if longer in table:
            word = longer
            continue
        writer.write(table[word], width)
        if next_code < MAX_CODE:
            table[longer] = next_code
            # The decoder widens its codes once the code just added needs the extra bit.
            if next_code == (1 << width) and width < 12:
                width += 1
            next_code += 1
        else:
            writer.write(clear, width)
            table = fresh_table()
            next_code = end + 1
            width = min_code_size + 1
        word = bytes([p])
    if word:
        writer.write(table[word], width)
        # The decoder adds one more entry on reading that last code, and may
        # widen before the end code.
        if next_code < MAX_CODE and next_code == (1 << width) and width < 12:
            width += 1
    writer.write(end, width)
    return writer.finish()


def lzw_decode(data, min_code_size):
    """Reads back what lzw_encode wrote; used to check the encoder."""
    clear = 1 << min_code_size
    end = clear + 1
    pos = 0

    def read(width):
        nonlocal pos
        value = 0
        for i in range(width):
            byte = data[(pos + i) >> 3]
            value |= ((byte >> ((pos + i) & 7)) & 1) << i
        pos += width
        return value

    out = bytearray()
    table = []
    width = min_code_size + 1
    previous = None
    while True:
        code = read(width)
        if code == clear:
            table = [bytes([i]) for i in range(clear)] + [b"", b""]
            width = min_code_size + 1
            previous = None
            continue
        if code == end:
            return bytes(out)
        if previous is None:
            entry = table[code]
        elif code < len(table):
            entry = table[code]
            table.append(table[previous] + entry[:1])
        else:
            entry = table[previous] + table[previous][:1]
            table.append(entry)
        out += entry
        if len(table) == (1 << width) and width < 12:
            width += 1
        previous = code


def frame_pixels(step):
    """The colour index of every pixel when the bright dot stands at position step."""
    centre = (SIZE - 1) / 2.0
    dots = []
    for d in range(DOTS):
        angle = 2 * math.pi * d / DOTS - math.pi / 2
        shade = 1 + (step - d) % DOTS  # 1 = bright, then fading behind it
        dots.append((centre + RADIUS * math.cos(angle), centre + RADIUS * math.sin(angle), min(shade, len(PALETTE) - 1)))
    pixels = bytearray(SIZE * SIZE)
    for y in range(SIZE):
        for x in range(SIZE):
            for cx, cy, shade in dots:
                if (x - cx) ** 2 + (y - cy) ** 2 <= DOT_RADIUS ** 2:
                    pixels[y * SIZE + x] = shade
                    break
    return bytes(pixels)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def gif(frames):
    out = bytearray(b"GIF89a")
    colour_bits = MIN_CODE_SIZE - 1
    out += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | (colour_bits << 4) | colour_bits, 0, 0)
    for rgb in PALETTE:
        out += bytes(rgb)
    # Loop for ever.
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        # Transparent index 0; each frame replaces the last one entirely.
        out += b"\x21\xf9\x04" + struct.pack("<BHBB", 0x09, DELAY, 0, 0)
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        encoded = lzw_encode(pixels, MIN_CODE_SIZE)
        if lzw_decode(encoded, MIN_CODE_SIZE) != pixels:
            raise SystemExit("make-progress-animation: the LZW encoder produced a frame that does not read back")
        out.append(MIN_CODE_SIZE)
        out += sub_blocks(encoded)
    out += b"\x3b"
    return bytes(out)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    data = gif([frame_pixels(step) for step in range(FRAMES)])
    with open(argv[1], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
