; write() on the terminal: standard output (1) and standard error (2) go to the terminal register,
; so printf, puts and putchar print there. A C program's new line ('\n') becomes CR LF, which the
; terminal needs (CR returns to the left edge, LF moves down a line), and a tab moves on to the
; next multiple of eight columns; every other byte goes as it is.

        .setcpu "65C02"
        .export _write, corvel_put_char
        .import popax, popptr1, __directerrno
        .importzp ptr1, ptr2, ptr3
        .include "errno.inc"
        .include "corvel.inc"

CR = $0D
LF = $0A
BS = $08
TAB = $09
COLUMNS = 80

        .code
; int __fastcall__ write (int fd, const void* buf, unsigned count);
; Returns count, or -1 with errno EBADF for another descriptor.
_write: sta ptr3                ; the count, also the result
        stx ptr3+1
        jsr popptr1             ; buf
        jsr popax               ; fd
        cpx #0
        bne @bad
        cmp #1
        beq @good
        cmp #2
        bne @bad
@good:  lda ptr3
        sta ptr2                ; the bytes still to write
        lda ptr3+1
        sta ptr2+1
        ldy #0
@next:  lda ptr2
        ora ptr2+1
        beq @done
        lda (ptr1),y
        jsr corvel_put_char
        iny
        bne @count
        inc ptr1+1
@count: lda ptr2
        bne @low
        dec ptr2+1
@low:   dec ptr2
        bra @next
@done:  lda ptr3
        ldx ptr3+1
        rts
@bad:   lda #EBADF
        jmp __directerrno

; Puts the byte in A on the terminal as a C program means it ('\n' as CR LF, tabs as spaces),
; following the column the terminal's cursor stands in. X and Y are kept.
corvel_put_char:
        cmp #LF
        bne @other
        lda #CR
        sta TERM_OUT
        lda #LF
        sta TERM_OUT
        stz column
        rts
@other: cmp #TAB
        beq @tab
        sta TERM_OUT
        pha
        and #$7F                ; the terminal ignores bit 7
        cmp #CR
        beq @left
        cmp #BS
        beq @back
        cmp #' '
        bcc @kept               ; LF and the other control bytes leave the column
        inc column
        lda column
        cmp #COLUMNS            ; the terminal went on at the next line's start
        bcc @kept
@left:  stz column
@kept:  pla
        rts
@back:  lda column
        beq @kept
        dec column
        bra @kept
@tab:   lda #' '
        jsr corvel_put_char
        lda column
        and #7
        bne @tab
        rts

        .bss
column: .res 1                  ; the cursor's column, as far as this module has seen
