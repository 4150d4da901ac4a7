; The start-up of a program linked with corvel.lib, and its end. corvel.cfg puts it first, at $0200:
; run the program there (corvel --run 0200, or G 0200 in the monitor). It sets up the stacks, clears
; the uninitialised data, copies the initialised data from their first values, runs the
; constructors and calls main. exit(n), or a return from main with n, runs the destructors and stops
; the processor with STP, n in A (its high byte in X): corvel --headless --exit-on-stp hands n to
; the shell as the exit status. In the window the machine stands still until RESET.

        .setcpu "65C02"
        .export _exit
        .export __STARTUP__ : absolute = 1
        .import callmain, initlib, donelib, zerobss, copydata
        .import __MAIN_START__, __STACKSTART__
        .include "zeropage.inc"

; The name of the C stack pointer in the runtime's zero page (c_sp in newer cc65 versions).
.ifdef CORVEL_C_SP
        .define C_STACK c_sp
.else
        .define C_STACK sp
.endif

; The .prg file's first two bytes: where it loads.
        .segment "LOADADDR"
        .addr __MAIN_START__

        .segment "STARTUP"
start:  cld
        ldx #$FF                ; a fresh processor stack: the program never returns by RTS
        txs
        lda #<__STACKSTART__    ; the C stack grows down from the end of RAM
        ldx #>__STACKSTART__
        sta C_STACK
        stx C_STACK+1
        jsr zerobss
        jsr copydata
        jsr initlib
        jsr callmain            ; main's int comes back in A (low) and X (high)

; void exit (int status): the destructors, then STP with the status in A and X.
_exit:  sta status
        stx status+1
        jsr donelib
        lda status
        ldx status+1
        stp

        .bss
status: .res 2
