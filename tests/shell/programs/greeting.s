; A program for the command-line loaders: prints a greeting, leaves a result at $10, and ends in a
; BRK (the fallback image's BRK handler at 0x0200 is never reached when the run stops before it).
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
    lda #$42
    sta $10
finish:
    brk
    .byte 0
message:
    .byte "PRG OK", 13, 10, 0
