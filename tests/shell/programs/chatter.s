; Writes a line of text to the terminal over and over, for ever.
.setcpu "65C02"
TERM_OUT = $A010

.code
line:
    ldx #0
next:
    lda text,x
    beq line
    sta TERM_OUT
    inx
    bra next
text:
    .byte "the quick brown fox jumps over the lazy dog", $0D, $0A, 0
