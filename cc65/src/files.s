; The machine has no files: open() fails with ENOENT, so fopen returns NULL and says why; close()
; takes the terminal's three descriptors, and lseek() cannot move on a terminal (ESPIPE).

        .setcpu "65C02"
        .export _open, _close, _lseek
        .import addysp, __directerrno
        .importzp sreg
        .include "errno.inc"

        .code
; int open (const char* name, int flags, ...): Y holds the size of the arguments on the C stack.
_open:  jsr addysp
        lda #ENOENT
        jmp __directerrno

; int __fastcall__ close (int fd);
_close: cpx #0
        bne @bad
        cmp #3
        bcs @bad
        lda #0
        tax
        rts
@bad:   lda #EBADF
        jmp __directerrno

; off_t __fastcall__ lseek (int fd, off_t offset, int whence): fd and offset (6 bytes) on the stack.
_lseek: ldy #6
        jsr addysp
        lda #ESPIPE
        jsr __directerrno       ; -1 in A and X
        stx sreg                ; and in the long's high word
        stx sreg+1
        rts
