#!/usr/bin/env python3
"""Compares two pictures of the same size, 8 bits a channel.

Prints the share of pixels whose every channel lies within TOLERANCE of the
other picture's, and the PSNR over all channels. Reads any format that
ImageMagick reads (through its raw RGB output), so no Python imaging package
is needed.
"""
import math
import subprocess
import sys


def rgb(path):
    size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return int(size[0]), int(size[1]), data


def compare(a, b, tolerance):
    wa, ha, da = rgb(a)
    wb, hb, db = rgb(b)
    if (wa, ha) != (wb, hb):
        raise SystemExit(f"{a} is {wa}x{ha}, {b} is {wb}x{hb}")
    pixels = wa * ha
    within = 0
    squared = 0
    for i in range(0, len(da), 3):
        d0 = da[i] - db[i]
        d1 = da[i + 1] - db[i + 1]
        d2 = da[i + 2] - db[i + 2]
        squared += d0 * d0 + d1 * d1 + d2 * d2
        if abs(d0) <= tolerance and abs(d1) <= tolerance and abs(d2) <= tolerance:
            within += 1
    mse = squared / (3 * pixels)
    psnr = math.inf if mse == 0 else 10 * math.log10(255 * 255 / mse)
    return within / pixels, psnr


def main():
    if len(sys.argv) < 3:
        raise SystemExit("usage: compare-png.py A B [TOLERANCE]")
    tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    share, psnr = compare(sys.argv[1], sys.argv[2], tolerance)
    print(f"within {tolerance}/255: {100 * share:.3f} %  PSNR: {psnr:.2f} dB")


if __name__ == "__main__":
    main()
