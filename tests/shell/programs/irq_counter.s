; Runs under the fallback image (IRQ vector 0x0200, reset 0x0300): counts IRQs in $10/$11 while
; the main program waits for interrupts.
.setcpu "65C02"
COUNT = $10

.code
irq_handler:            ; 0x0200
    inc COUNT
    bne done
    inc COUNT+1
done:
    rti
    .res $100 - (* - irq_handler), $EA

main:                   ; 0x0300
    cli
wait:
    wai
    bra wait
