; cputc() of conio.h: the byte in A straight to the terminal register, as conio writes (cputs and
; cprintf use it): "\r\n" starts a new line, since the terminal takes CR to the left edge and LF down
; a line.

        .setcpu "65C02"
        .export _cputc
        .include "corvel.inc"

        .code
; void __fastcall__ cputc (char c);
_cputc: sta TERM_OUT
        rts
