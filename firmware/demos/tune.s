; TUNE.RAM: plays a melody on the speaker register and names each note as it sounds. Every
; access to $A020 moves the speaker once, so a tone is a run of accesses half a period apart,
; timed by counting CPU cycles (right at the authentic 1 MHz). Load it and type G 0200.
        .setcpu "65C02"
        .include "corvel.inc"

CPU_HZ      = 1000000
LOOP_CYCLES = 5                 ; DEX + BNE of the delay loop
OVERHEAD    = 26                ; the rest of one half period's loop, in cycles (see play)

; One note: its name, the delay count for half a period, and how many half periods fill `ms`.
.macro  note name, hz, ms
        .byte name
        .byte (CPU_HZ / 2 / hz - OVERHEAD) / LOOP_CYCLES
        .word ms * hz * 2 / 1000
.endmacro

        .zeropage
note_ptr:   .res 2
half_period: .res 1
flips:      .res 2

        .code
start:
        lda #<title
        ldy #>title
        jsr MON_PUT_STRING
        lda #<melody
        sta note_ptr
        lda #>melody
        sta note_ptr+1
@note:  lda (note_ptr)          ; the name; 0 ends the melody
        beq @end
        jsr MON_PUT_CHAR
        lda #' '
        jsr MON_PUT_CHAR
        ldy #1
        lda (note_ptr),y
        sta half_period
        iny
        lda (note_ptr),y
        sta flips
        iny
        lda (note_ptr),y
        sta flips+1
        jsr play
        jsr gap
        clc                     ; on to the next note, four bytes on
        lda note_ptr
        adc #4
        sta note_ptr
        bcc @note
        inc note_ptr+1
        bra @note
@end:   jmp MON_PUT_CRLF

; Flips the speaker `flips` times, half_period delay loops apart.
play:
        bit SPEAKER             ; 4 cycles: one move of the cone
        ldx half_period         ; 3
@wait:  dex                     ; 5 cycles a turn, 4 on the last
        bne @wait
        lda flips               ; 3: count down the 16-bit number of flips
        bne @low                ; 3 (2 when it falls through)
        dec flips+1
@low:   dec flips               ; 5
        lda flips               ; 3
        ora flips+1             ; 3
        bne play                ; 3
        rts

; A short silence between notes so that repeated notes are heard apart.
gap:
        ldy #20
@outer: ldx #0
@inner: dex
        bne @inner
        dey
        bne @outer
        rts

        .rodata
title:
        .byte "Playing: ", 0
melody:                         ; the opening of the "Ode to Joy"
        note 'E', 659, 300
        note 'E', 659, 300
        note 'F', 698, 300
        note 'G', 784, 300
        note 'G', 784, 300
        note 'F', 698, 300
        note 'E', 659, 300
        note 'D', 587, 300
        note 'C', 523, 300
        note 'C', 523, 300
        note 'D', 587, 300
        note 'E', 659, 300
        note 'E', 659, 450
        note 'D', 587, 150
        note 'D', 587, 600
        .byte 0
