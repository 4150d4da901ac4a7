; cgetc() of conio.h: waits for a key and returns its character without echo (Return is '\r').

        .setcpu "65C02"
        .export _cgetc
        .include "corvel.inc"

        .code
; char cgetc (void);
_cgetc: lda KBD_DATA            ; bit 7 goes up when a key arrives
        bpl _cgetc
        bit KBD_STROBE          ; touching the strobe takes the key
        and #$7F
        ldx #0
        rts
