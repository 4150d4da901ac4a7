; A program for --exit-on-stp: from `start` it prints a line and stops the processor with 42 in A;
; from `spin` it never stops.
.setcpu "65C02"
TERM = $A010

.code
start:
    ldx #0
next:
    lda message,x
    beq done
    sta TERM
    inx
    bra next
done:
    lda #42
    stp
spin:
    bra spin
message:
    .byte "STOPPING", 13, 10, 0
