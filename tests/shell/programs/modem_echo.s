; Runs under the fallback image from 0x0300: every byte the serial port receives is shown on the
; terminal and sent back with one added, as in serial_echo, and the carrier is shown as it comes
; ("+") and goes ("-"), so a far end that connects, sends "abc" and leaves shows "+abc-".
.setcpu "65C02"
TERM_OUT   = $A010
SER_DATA   = $A030
SER_STATUS = $A031
no_carrier = $00        ; the status's carrier-off bit as last shown

.code
        lda #$20        ; no carrier to begin with
        sta no_carrier
poll:   lda SER_STATUS
        tax
        and #$20
        cmp no_carrier
        beq data
        sta no_carrier
        cmp #$20
        beq gone
        lda #'+'
        bra show
gone:   lda #'-'
show:   sta TERM_OUT
data:   txa
        and #$08        ; receive register full
        beq poll
        lda SER_DATA
        sta TERM_OUT
        inc a
        sta SER_DATA
        bra poll
