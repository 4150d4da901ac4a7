; Subroutine calls for the step over, step out, call stack and history tests: a nested call, a
; recursion, a call under a timer interrupt, a jump through RTS and a return address pulled by
; hand. The test maps a timer at TIMER whose read pulls IRQ, and points the IRQ vector at irq.
.setcpu "65C02"
TIMER = $A0F0
COUNT = $10

.code
main:
    ldx #0
call_outer:
    jsr outer
after_outer:
    lda #3
call_countdown:
    jsr countdown
after_countdown:
call_timed:
    jsr timed
after_timed:
call_dispatch:
    jsr dispatch
after_dispatch:
call_dropper:
    jsr dropper
after_dropper:          ; never returned to: dropper jumps on to dropped
    nop
dropped:
    nop
done:
    bra done

outer:
    inx
call_inner:
    jsr inner
after_inner:
    inx
    rts

inner:
    inx
inner_body:
    inx
    rts

countdown:              ; A levels deep, each one calling the next from call_deeper
    dec a
    beq countdown_end
call_deeper:
    jsr countdown
after_deeper:
countdown_end:
    rts

timed:
    lda TIMER           ; the IRQ is taken after this instruction
timed_after_read:
    nop
    rts

dispatch:               ; goes on into inner through RTS, still inside dispatch's frame
    lda #>(inner - 1)
    pha
    lda #<(inner - 1)
    pha
    rts

dropper:                ; pulls its return address and jumps on
    pla
    pla
dropper_dropped:
    jmp dropped

irq:
    inc COUNT
irq_body:
    nop
    rti
