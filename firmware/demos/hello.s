; HELLO.RAM: greets the user and prints the characters the terminal can show, using the
; monitor's routines. Load it and type G 0200; it returns to the monitor with RTS.
        .setcpu "65C02"
        .include "corvel.inc"

        .code
start:
        lda #<greeting
        ldy #>greeting
        jsr MON_PUT_STRING
        lda #' '                ; the printable characters, 32 a line
@next:  jsr MON_PUT_CHAR
        inc a                   ; INC A: one of the 65C02's additions
        bit #$1F                ; BIT #imm: another, tests bits without changing A
        bne @same_line
        jsr MON_PUT_CRLF
@same_line:
        cmp #$7F
        bne @next
        jsr MON_PUT_CRLF
        lda #<farewell
        ldy #>farewell
        jmp MON_PUT_STRING      ; its RTS takes us back to the monitor

        .rodata
greeting:
        .byte "Hello from the 65C02!", $0D, $0A
        .byte "These are the characters the terminal shows:", $0D, $0A, 0
farewell:
        .byte "Back to the monitor.", $0D, $0A, 0
