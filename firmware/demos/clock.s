; CLOCK.RAM: a clock that runs on the IRQ clock. Set the IRQ clock to 10000 cycles in the
; configuration (100 interrupts a second at 1 MHz), load this and type G 0200. Any key stops it.
;
; The program puts its own handler into the monitor's IRQ vector at $A600. The handler counts
; interrupts and, every hundredth, advances the time, held as decimal (BCD) digits so that it
; prints with MON_PUT_HEX as it is. The main loop only prints the time when it has changed.
        .setcpu "65C02"
        .include "corvel.inc"

TICKS_PER_SECOND = 100

        .zeropage
ticks:      .res 1              ; interrupts since the last whole second
seconds:    .res 1              ; BCD 00-59
minutes:    .res 1              ; BCD 00-59
hours:      .res 1              ; BCD 00-23
changed:    .res 1              ; set by the handler when the time moved on
old_vector: .res 2              ; the handler that was there before us

        .code
start:
        stz ticks
        stz seconds
        stz minutes
        stz hours
        stz changed
        sei                     ; no interrupt while the vector is half written
        lda IRQ_VECTOR
        sta old_vector
        lda IRQ_VECTOR+1
        sta old_vector+1
        lda #<tick
        sta IRQ_VECTOR
        lda #>tick
        sta IRQ_VECTOR+1
        cli
        lda #<intro
        ldy #>intro
        jsr MON_PUT_STRING

        ldx #0                  ; wait about half a second for the first interrupt
        ldy #0
@wait:  lda ticks
        bne @running
        dex
        bne @wait
        dey
        bne @wait
        jsr restore_vector
        lda #<no_ticks
        ldy #>no_ticks
        jmp MON_PUT_STRING      ; and back to the monitor

@running:
        jsr show_time
@loop:  jsr MON_KEY_READY       ; a key ends the program
        bcs @stop
        lda changed
        beq @loop
        stz changed
        jsr show_time
        bra @loop
@stop:  jsr MON_GET_CHAR        ; take the key
        jsr restore_vector
        jmp MON_PUT_CRLF

; Prints the time as HH:MM:SS at the start of the line.
show_time:
        lda #$0D                ; carriage return: column 0, the old time is written over
        jsr MON_PUT_CHAR
        lda hours
        jsr MON_PUT_HEX
        lda #':'
        jsr MON_PUT_CHAR
        lda minutes
        jsr MON_PUT_HEX
        lda #':'
        jsr MON_PUT_CHAR
        lda seconds
        jmp MON_PUT_HEX

restore_vector:
        sei
        lda old_vector
        sta IRQ_VECTOR
        lda old_vector+1
        sta IRQ_VECTOR+1
        cli
        rts

; The interrupt handler. The monitor's entry has already kept nothing for us: save A ourselves.
; Decimal mode is set only here; RTI brings back the interrupted program's D with its P.
tick:
        pha
        inc ticks
        lda ticks
        cmp #TICKS_PER_SECOND
        bcc @done
        stz ticks
        sed
        clc
        lda seconds
        adc #1
        sta seconds
        cmp #$60
        bcc @moved
        stz seconds
        clc
        lda minutes
        adc #1
        sta minutes
        cmp #$60
        bcc @moved
        stz minutes
        clc
        lda hours
        adc #1
        sta hours
        cmp #$24
        bcc @moved
        stz hours
@moved: lda #1
        sta changed
@done:  pla
        rti                     ; also releases the IRQ line until the next tick

        .rodata
intro:
        .byte "Clock on the IRQ clock; any key stops it.", $0D, $0A, 0
no_ticks:
        .byte "No interrupts: set the IRQ clock to 10000 cycles and run this again.", $0D, $0A, 0
