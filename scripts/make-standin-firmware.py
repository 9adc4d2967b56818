#!/usr/bin/env python3
"""Writes the stand-in for the firmware image FIRMWARE_2.

The real image is the pedal maker's and is not part of this repository. The stand-in is a raw flash
image for the address 0x08000000 of the size of the real one, 52,496 bytes, so that everything the
editor does with it (splitting it into 206 write blocks, sending it to the bootloader) can be built
and tested:

  bytes 0x000-0x12F  a Cortex-M vector table of 76 words, little-endian: the initial stack pointer
                     0x20005000 (the top of 20 KiB of RAM), the reset vector 0x08000131 and every
                     other handler 0x08000135 (Thumb bit set); the reserved words are 0
  bytes 0x130-0x137  the two handlers: "b ." (FE E7) each, padded with "nop" (00 BF)
  bytes 0x200-0x21F  the stand-in signature "GRAVOC STAND-IN, NOT FOR A PEDAL", by which the
                     editor recognises a stand-in
  the rest           a deterministic filler in place of the firmware

The file is the raw bytes, no line breaks, no hex text.
"""
import pathlib
import struct
import sys

LENGTH = 52496
FLASH = 0x08000000
STACK_TOP = 0x20005000
VECTOR_WORDS = 76  # 16 system exceptions and 60 interrupts
RESET_HANDLER = 0x130
DEFAULT_HANDLER = 0x134
RESERVED = {7, 8, 9, 10, 13}
SIGNATURE_OFFSET = 0x200
SIGNATURE = b"GRAVOC STAND-IN, NOT FOR A PEDAL"


def image() -> bytes:
    data = bytearray()
    state = 0x3C6EF372
    while len(data) < LENGTH:
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        data.append((state >> 16) & 0xFF)

    vectors = [STACK_TOP, FLASH + RESET_HANDLER + 1]
    for index in range(2, VECTOR_WORDS):
        vectors.append(0 if index in RESERVED else FLASH + DEFAULT_HANDLER + 1)
    data[0:4 * VECTOR_WORDS] = struct.pack("<%dI" % VECTOR_WORDS, *vectors)
    data[RESET_HANDLER:RESET_HANDLER + 8] = bytes([0xFE, 0xE7, 0x00, 0xBF, 0xFE, 0xE7, 0x00, 0xBF])
    data[SIGNATURE_OFFSET:SIGNATURE_OFFSET + len(SIGNATURE)] = SIGNATURE
    assert len(data) == LENGTH and len(SIGNATURE) == 32
    return bytes(data)


def main() -> int:
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent / "resources/firmware/FIRMWARE_2.bin"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(image())
    print(f"wrote {out} ({LENGTH} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
