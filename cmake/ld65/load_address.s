; The 2-byte load-address header of a program file: where its bytes go, little-endian.
.import __MAIN_START__
.segment "LOADADDR"
    .word __MAIN_START__
