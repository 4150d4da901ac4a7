; The program the debug adapter's client tests launch: it greets, counts a call, and echoes every
; key to the terminal, Return as CR LF. Labels: start, greet, count, echo, shown.
.setcpu "65C02"
KBD_DATA   = $A000
KBD_STROBE = $A001
TERM_OUT   = $A010
counter    = $10

.code
start:
    ldx #$FF
    txs
    stz counter
    jsr greet
    jsr count
echo:
    lda KBD_DATA        ; bit 7 set while a key waits
    bpl echo
    bit KBD_STROBE      ; any access takes the key
    and #$7F
    sta TERM_OUT
    cmp #$0D
    bne echo
    lda #$0A
    sta TERM_OUT
    bra echo

greet:
    ldy #0
@next:
    lda shown,y
    beq @done
    sta TERM_OUT
    iny
    bra @next
@done:
    rts

count:
    inc counter
    rts

shown:
    .byte "DAP READY", 13, 10, 0
