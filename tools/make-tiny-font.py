#!/usr/bin/env python3
"""Writes the tiny test font: a BMFont text descriptor and its atlas, an 8-bit grey BMP.

Usage: tools/make-tiny-font.py [OUT_DIR]   (default tests/data/tiny-font)

Eleven glyphs of 5 x 7 pixels drawn below, enough for "HELLO OWN FONT! \u20ac", with one
kerning pair (L then O) so that a drawing shows the kerning too, and the euro sign so that a
UTF-8 line has a character above 255. The atlas holds coverage: 0 background,
255 ink, with a palette of greys so that the index is the coverage.
"""
import struct
import sys
from pathlib import Path

GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "N": ["#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    "\u20ac": ["..###", ".#...", "####.", ".#...", "####.", ".#...", "..###"],
}
ATLAS_WIDTH, ATLAS_HEIGHT = 72, 8
GLYPH_WIDTH, GLYPH_HEIGHT, ADVANCE = 5, 7, 6


def atlas_and_chars():
    atlas = [[0] * ATLAS_WIDTH for _ in range(ATLAS_HEIGHT)]
    lines = []
    for index, (char, rows) in enumerate(sorted(GLYPHS.items())):
        x = index * (GLYPH_WIDTH + 1)
        for y, row in enumerate(rows):
            for dx, cell in enumerate(row):
                atlas[y][x + dx] = 255 if cell == "#" else 0
        lines.append(f"char id={ord(char)} x={x} y=0 width={GLYPH_WIDTH} height={GLYPH_HEIGHT} "
                     f"xoffset=0 yoffset=1 xadvance={ADVANCE} page=0 chnl=15")
    # The space has no rectangle, only an advance.
    lines.insert(0, "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=4 "
                    "page=0 chnl=15")
    return atlas, lines


def grey_bmp(rows):
    """An 8-bit bottom-up BMP whose palette maps each index to that grey."""
    height, width = len(rows), len(rows[0])
    stride = (width + 3) // 4 * 4
    palette = b"".join(bytes((v, v, v, 0)) for v in range(256))
    pixels = b"".join(bytes(row) + bytes(stride - width) for row in reversed(rows))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835,
                       256, 0)
    return header + info + palette + pixels


def main():
    root = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "tests/data/tiny-font"
    out.mkdir(parents=True, exist_ok=True)
    atlas, chars = atlas_and_chars()
    descriptor = [
        'info face="Tiny Blocks" size=7 bold=0 italic=0 charset="" unicode=1 stretchH=100 '
        "smooth=0 aa=1 padding=0,0,0,0 spacing=1,1",
        f"common lineHeight=9 base=8 scaleW={ATLAS_WIDTH} scaleH={ATLAS_HEIGHT} pages=1 "
        "packed=0",
        'page id=0 file="tiny.bmp"',
        f"chars count={len(chars)}",
        *chars,
        "kernings count=1",
        f"kerning first={ord('L')} second={ord('O')} amount=-1",
    ]
    (out / "tiny.fnt").write_text("\n".join(descriptor) + "\n")
    (out / "tiny.bmp").write_bytes(grey_bmp(atlas))


if __name__ == "__main__":
    main()
