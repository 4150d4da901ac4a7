; The calls of corvel.h that C cannot make by itself.

        .setcpu "65C02"
        .export _corvel_monitor, _corvel_click
        .include "corvel.inc"

        .code
; void corvel_monitor (void): back to the monitor's prompt, leaving the program where it is.
_corvel_monitor:
        jmp MON_ENTER

; void corvel_click (void): moves the speaker's cone once; two clicks make one wave.
_corvel_click:
        bit SPEAKER
        rts
