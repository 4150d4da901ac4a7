; The cursor position conio's cputsxy sets before it prints, which cputs shares a module with. The
; terminal prints in its bottom row and scrolls: it has no place to move the cursor to, so the two
; coordinates are taken off the C stack and the text goes where the cursor stands. (The C function
; gotoxy(), _gotoxy, is left out, so that a program that moves the cursor does not link as if it
; could.)

        .setcpu "65C02"
        .export gotoxy
        .import incsp2

        .code
; Takes x and y off the C stack.
gotoxy: jmp incsp2
