; Firmware for the soak: prints the counts of IRQs and NMIs taken, a line after another, for ever,
; while the interval clocks interrupt it.
.setcpu "65C02"
TERM_OUT = $A010
irqs     = $10          ; two bytes each, low byte first
nmis     = $12

.code
reset:
    ldx #$FF
    txs
    stz irqs
    stz irqs+1
    stz nmis
    stz nmis+1
    cli
line:
    ldx #0
label:
    lda text,x
    beq counts
    sta TERM_OUT
    inx
    bra label
counts:
    sei                 ; both bytes of a count from the same moment
    lda irqs+1
    jsr print_hex
    lda irqs
    jsr print_hex
    cli
    lda #' '
    sta TERM_OUT
    lda nmis+1
    jsr print_hex
    lda nmis
    jsr print_hex
    lda #$0D
    sta TERM_OUT
    lda #$0A
    sta TERM_OUT
    bra line

; Prints A as two hexadecimal digits.
print_hex:
    pha
    lsr a
    lsr a
    lsr a
    lsr a
    jsr print_digit
    pla
    and #$0F
print_digit:
    cmp #10
    bcc decimal
    adc #'A' - '0' - 10 - 1   ; carry is set here
decimal:
    adc #'0'
    sta TERM_OUT
    rts

irq:
    inc irqs
    bne :+
    inc irqs+1
:   rti

nmi:
    inc nmis
    bne :+
    inc nmis+1
:   rti

text:
    .byte "irqs and nmis taken: ", 0

.segment "VECTORS"
    .word nmi, reset, irq
