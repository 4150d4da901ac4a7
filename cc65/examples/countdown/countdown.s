; A program in 65C02 assembly for the kit: corvel.lib's start-up calls _main as it calls a C
; program's main, and what _main returns in A (X the high byte) is the program's status. It counts
; down through the monitor's routines (corvel.inc names them and the device registers) and prints
; its last line straight into the terminal register.
;   make            builds countdown.prg (and countdown.lbl, countdown.dbg)
;   make run        runs it without a window

        .setcpu "65C02"
        .include "corvel.inc"
        .export _main

        .zeropage
text:   .res 2                  ; the text put_text prints

        .code
_main:  lda #<intro
        ldx #>intro
        jsr put_text
        ldx #9
@count: txa
        jsr MON_PUT_HEX         ; keeps A, X and Y
        lda #' '
        jsr MON_PUT_CHAR
        dex
        bpl @count
        jsr MON_PUT_CRLF
        lda #<done
        ldx #>done
        jsr put_text
        lda #0                  ; status 0
        tax
        rts

; Prints the zero-terminated text at A (low), X (high) into the terminal register.
put_text:
        sta text
        stx text+1
        ldy #0
@next:  lda (text),y
        beq @end
        sta TERM_OUT
        iny
        bne @next
@end:   rts

        .rodata
intro:  .byte "Counting down: ", 0
done:   .byte "Lift-off!", 13, 10, 0
