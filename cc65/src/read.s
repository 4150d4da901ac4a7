; read() on the keyboard: standard input (0) reads a line at a time, as a terminal does on a Unix
; system, so getchar, fgets and scanf work. The line is typed with echo: Backspace (or Delete)
; erases the last character, Return (or the line feed key) ends the line, which the program then
; reads with a '\n' at its end. Ctrl+D at the start of a line is the end of
; the input (read returns 0), elsewhere it hands the line over without a '\n'. A line holds 127
; characters; the bell rings for more. Other control keys are left out.

        .setcpu "65C02"
        .export _read
        .import popax, popptr1, __directerrno, corvel_put_char
        .importzp ptr1, ptr2
        .include "errno.inc"
        .include "corvel.inc"

CR = $0D
LF = $0A
BS = $08
DEL = $7F
BELL = $07
END_OF_INPUT = $04              ; Ctrl+D
LINE_SIZE = 128

        .code
; int __fastcall__ read (int fd, void* buf, unsigned count);
; Returns the bytes read (0 at the end of the input), or -1 with errno EBADF for another descriptor.
_read:  sta ptr2                ; count
        stx ptr2+1
        jsr popptr1             ; buf
        jsr popax               ; fd
        cpx #0
        bne @bad
        cmp #0
        bne @bad
        lda ptr2
        ora ptr2+1
        beq @none
        lda taken
        cmp length
        bcc @give               ; the line typed last is not all read yet
        jsr read_line
        lda length
        beq @none               ; the end of the input
@give:  ldy #0
@copy:  ldx taken
        cpx length
        beq @done
        lda line,x
        sta (ptr1),y
        inc taken
        iny
        lda ptr2
        bne @low
        dec ptr2+1
@low:   dec ptr2
        lda ptr2
        ora ptr2+1
        bne @copy
@done:  tya                     ; at most LINE_SIZE bytes
        ldx #0
        rts
@none:  lda #0
        tax
        rts
@bad:   lda #EBADF
        jmp __directerrno

; Reads a line from the keyboard into `line` with echo; `length` its bytes, `taken` 0.
read_line:
        ldx #0
@key:   jsr get_key
        cmp #CR
        beq @enter
        cmp #LF
        beq @enter
        cmp #END_OF_INPUT
        beq @end
        cmp #BS
        beq @erase
        cmp #DEL
        beq @erase
        cmp #' '
        bcc @key                ; other control keys mean nothing here
        cpx #LINE_SIZE - 1      ; room for the '\n'
        bcs @full
        sta line,x
        inx
        jsr corvel_put_char     ; echo
        bra @key
@full:  lda #BELL
        jsr corvel_put_char
        bra @key
@erase: cpx #0
        beq @key
        dex
        lda #BS                 ; the terminal's backspace erases the character it steps back on
        jsr corvel_put_char
        bra @key
@enter: lda #LF
        sta line,x
        inx
        jsr corvel_put_char     ; CR LF
@end:   stx length
        stz taken
        rts

; Waits for a key and returns its character in A. X and Y are kept.
get_key:
        lda KBD_DATA            ; bit 7 goes up when a key arrives
        bpl get_key
        bit KBD_STROBE          ; touching the strobe takes the key
        and #$7F
        rts

        .bss
line:   .res LINE_SIZE          ; the line typed last
length: .res 1                  ; its bytes, the '\n' included
taken:  .res 1                  ; how many of them the program has read
