; The header of a RAM image file: where the program's bytes go and how many there are. The
; linker works both out from the RAM area the program fills.
        .import __RAM_START__, __RAM_LAST__
        .segment "HEADER"
        .word __RAM_START__
        .word __RAM_LAST__ - __RAM_START__
