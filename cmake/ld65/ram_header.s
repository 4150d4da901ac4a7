; The 4-byte header of a RAM image file: the block's start address and length, little-endian,
; taken from the linker's MAIN area.
.import __MAIN_START__, __MAIN_LAST__
.segment "HEADER"
    .word __MAIN_START__
    .word __MAIN_LAST__ - __MAIN_START__
