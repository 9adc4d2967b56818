#!/usr/bin/env python3
"""Writes the stand-in for the algorithm image GRAVOC_MK3_0004.

The real image is the pedal maker's and is not part of this repository. The stand-in has the size
and header of the real one, so that everything the editor does with it (reading the parameter
addresses, sending it whole) can be built and tested:

  bytes 0-2    00 13 A0: the image's own length, 5,024 bytes
  bytes 3-36   the seventeen parameter addresses, most significant byte first
  bytes 37-    a deterministic filler in place of the algorithm
  bytes 512-543 the stand-in signature "GRAVOC STAND-IN, NOT FOR A PEDAL" over the filler, by which
               the editor recognises a stand-in

The file is one line of upper-case hex digits (10,048 of them) with no line break.
"""
import pathlib
import sys

LENGTH = 5024
ADDRESSES = [0x000B, 0x0106, 0x0090, 0x008D, 0x0003, 0x0098, 0x00A2, 0x0097, 0x008F,
             0x0107, 0x003D, 0x0079, 0x0042, 0x000A, 0x0105, 0x0091, 0x0089]
SIGNATURE_OFFSET = 512
SIGNATURE = b"GRAVOC STAND-IN, NOT FOR A PEDAL"


def image() -> bytes:
    data = bytearray(LENGTH.to_bytes(3, "big"))
    for address in ADDRESSES:
        data += address.to_bytes(2, "big")
    state = 0x6A09E667
    while len(data) < LENGTH:
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        data.append((state >> 16) & 0xFF)
    data[SIGNATURE_OFFSET:SIGNATURE_OFFSET + len(SIGNATURE)] = SIGNATURE
    assert len(data) == LENGTH
    return bytes(data)


def main() -> int:
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent / "resources/algorithms/GRAVOC_MK3_0004.hex"
    out.write_bytes(image().hex().upper().encode("ascii"))
    print(f"wrote {out} ({LENGTH} bytes as {2 * LENGTH} hex digits)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
