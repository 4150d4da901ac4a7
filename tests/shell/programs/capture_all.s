; Writes every byte value 0x00-0xFF to the terminal once, in order, then stops.
.setcpu "65C02"
TERM_OUT = $A010

.code
    ldx #0
next:
    stx TERM_OUT
    inx
    bne next
    stp
