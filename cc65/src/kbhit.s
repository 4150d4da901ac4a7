; kbhit() of conio.h: whether a key waits, without taking it.

        .setcpu "65C02"
        .export _kbhit
        .include "corvel.inc"

        .code
; unsigned char kbhit (void);
_kbhit: lda KBD_DATA
        asl a                   ; bit 7, the key waiting, into C
        lda #0
        tax
        rol a
        rts
