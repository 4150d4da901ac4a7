; A firmware image that echoes every key to the terminal, adding a line feed after Return.
.setcpu "65C02"
KBD_DATA   = $A000
KBD_STROBE = $A001
TERM_OUT   = $A010

.code
reset:
    ldx #$FF
    txs
next_key:
    lda KBD_DATA        ; bit 7 set while a key waits
    bpl next_key
    bit KBD_STROBE      ; any access takes the key
    and #$7F
    sta TERM_OUT
    cmp #$0D
    bne next_key
    lda #$0A
    sta TERM_OUT
    bra next_key
interrupt:
    rti

.segment "VECTORS"
    .word interrupt, reset, interrupt
