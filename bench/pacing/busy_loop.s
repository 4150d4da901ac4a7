; A firmware image that keeps the CPU busy the way a monitor's idle loop does: it polls the
; keyboard, calls a subroutine, and does some arithmetic on zero page, for ever.
.setcpu "65C02"
KBD_DATA = $A000
SUM      = $10

.code
reset:
    ldx #$FF
    txs
    cld
loop:
    lda KBD_DATA
    jsr add_up
    inx
    bne loop
    iny
    bra loop
add_up:
    clc
    lda SUM
    adc #3
    sta SUM
    lda SUM+1
    adc #0
    sta SUM+1
    rts
interrupt:
    rti

.segment "VECTORS"
    .word interrupt, reset, interrupt
