#!/usr/bin/python3
"""Writes the reference pictures of the BMP Suite's good files as RGBA PNGs.

Usage: tools/make-bmpsuite-references.py [SUITE_DIR OUT_DIR]  (Debian's python3 with python3-pil)
The folders default to tests/data/bmpsuite and tests/data/bmpsuite-rgba.

Each file of SUITE_DIR/g is decoded by Pillow and by ImageMagick's convert. Where the two agree
(within 1 per channel, as 16-bit and bit-field values may be rounded either way) Pillow's
pixels are the reference. Where they differ or a decoder refuses the file, the reference is the
decoding of its uncompressed twin in TWINS, which must itself agree between the two. Any other
disagreement stops the script, as no reference could be trusted.
"""
import subprocess
import sys
from pathlib import Path

from PIL import Image

# Files whose decoding is not trusted, and the file that holds the same picture uncompressed.
# Pillow 9.4 misdecodes the 4-bit run-length file and refuses the unusual bit-field order.
TWINS = {"pal4rle.bmp": "pal4.bmp", "rgb32bf.bmp": "rgb32.bmp"}


def pillow_rgba(path):
    try:
        with Image.open(path) as image:
            return image.size, image.convert("RGBA").tobytes()
    except Exception as error:  # Pillow's refusals come in several exception types.
        print(f"{path.name}: Pillow refuses it ({error})")
        return None


def magick_rgba(path, size):
    result = subprocess.run(["convert", str(path), "-depth", "8", "RGBA:-"],
                            capture_output=True, check=False)
    if result.returncode != 0 or len(result.stdout) != size[0] * size[1] * 4:
        print(f"{path.name}: ImageMagick gives no picture of that size")
        return None
    return result.stdout


def largest_difference(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def agreed(path):
    decoded = pillow_rgba(path)
    if decoded is None:
        return None
    size, pixels = decoded
    other = magick_rgba(path, size)
    if other is None:
        return None
    difference = largest_difference(pixels, other)
    if difference > 1:
        differing = sum(1 for i in range(0, len(pixels), 4) if pixels[i:i + 4] != other[i:i + 4])
        print(f"{path.name}: Pillow and ImageMagick differ in {differing} pixels")
        return None
    return size, pixels, difference


def main():
    root = Path(__file__).resolve().parent.parent
    suite = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "tests/data/bmpsuite"
    out = Path(sys.argv[2]) if len(sys.argv) > 2 else root / "tests/data/bmpsuite-rgba"

    out.mkdir(parents=True, exist_ok=True)
    failed = False
    for path in sorted((suite / "g").glob("*.bmp")):
        source = path
        result = agreed(path)
        if result is None and path.name in TWINS:
            source = suite / "g" / TWINS[path.name]
            result = agreed(source)
        if result is None:
            print(f"{path.name}: no trusted reference")
            failed = True
            continue
        size, pixels, difference = result
        Image.frombytes("RGBA", size, pixels).save(out / (path.stem + ".png"), optimize=True)
        twin = "" if source == path else f" of its twin {source.name}"
        print(f"{path.name}: reference from Pillow{twin}, ImageMagick within {difference}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
