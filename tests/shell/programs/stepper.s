; A firmware image for debugger scripts: counts X down from 3, stores it and counts the rounds in
; $11, for ever. Its labels come from the linker's label file.
.setcpu "65C02"
COUNT = $10

.code
reset:
        ldx #3
count:
        dex
        bne count
store:
        stx COUNT
        inc COUNT+1
        bra reset
interrupt:
        rti

.segment "VECTORS"
        .word interrupt, reset, interrupt
