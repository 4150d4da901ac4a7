; Runs under the fallback image from 0x0300: every byte the serial port receives is shown on the
; terminal and sent back with one added, so "abc" returns as "bcd".
.setcpu "65C02"
TERM_OUT   = $A010
SER_DATA   = $A030
SER_STATUS = $A031

.code
wait_for_byte:
    lda SER_STATUS
    and #$08            ; receive register full
    beq wait_for_byte
    lda SER_DATA
    sta TERM_OUT
    inc a
    sta SER_DATA
    bra wait_for_byte
