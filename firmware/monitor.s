; Corvel Monitor: the firmware in the top half of the address space. It greets the user, reads
; command lines from the keyboard and examines, changes, dumps and fills memory, runs programs,
; shows and sets their registers, loads Intel HEX, talks to the serial port and beeps.
;
; Built with ca65/ld65 for the 65C02 (monitor.cfg places it). Read it top to bottom: the device
; routines first, then the command line, then one section per command, then the interrupt entries.

        .setcpu "65C02"
        .include "corvel.inc"

.define VERSION_TEXT "1.0"

CR          = $0D
LF          = $0A
BS          = $08
DEL         = $7F
ESC         = $1B
BELL        = $07
LINE_MAX    = 64            ; the longest command line, and the longest Intel HEX record
DUMP_BYTES  = $80           ; what D shows when no end address is given

; ---- Zero page: pointers need it, so the monitor keeps a few bytes at $F0-$FF -----------------
        .zeropage
ptr:        .res 2          ; the address a command works on (D and M continue from it)
ptr_end:    .res 2          ; the last address of a range
number:     .res 2          ; the value of the last hex number parsed
scan:       .res 2          ; a second pointer, stepped byte by byte
str_ptr:    .res 2          ; the text put_string prints
pos:        .res 1          ; index of the next unread character of line_buffer
checksum:   .res 1          ; running sum of an Intel HEX record
temp:       .res 1

; ---- The RAM block at $A600: the vectors first, at fixed addresses ------------------------------
        .bss
irq_vector: .res 2          ; $A600: where an IRQ goes
brk_vector: .res 2          ; $A602: where a BRK goes
saved_pc:   .res 2          ; the registers as they were at the last break: G continues with them
saved_a:    .res 1          ; A, X, Y, P and S stay in this order: R indexes them by name
saved_x:    .res 1
saved_y:    .res 1
saved_p:    .res 1
saved_s:    .res 1
last_key:   .res 1          ; the previous key, so that a CR LF pair ends only one line
at_left:    .res 1          ; nonzero while the monitor knows the cursor is at the left edge
load_bytes: .res 2          ; Intel HEX load: bytes stored,
load_errors: .res 1         ;   records rejected,
rec_error:  .res 1          ;   what was wrong with the last one (an index into bad_texts),
rec_length: .res 1          ;   and the record being read: its first four bytes in their order
rec_addr_hi: .res 1
rec_addr_lo: .res 1
rec_type:   .res 1
line_buffer: .res LINE_MAX + 1

        .assert irq_vector = IRQ_VECTOR, error, "IRQ vector moved"
        .assert brk_vector = BRK_VECTOR, error, "BRK vector moved"

; Prints the zero-terminated text at `label`.
.macro  print label
        lda #<label
        ldy #>label
        jsr put_string
.endmacro

        .code
; ---- Jump table: programs call the monitor through these fixed addresses ----------------------
jump_table:
        jmp put_char            ; $E000
        jmp get_char            ; $E003
        jmp put_hex             ; $E006
        jmp put_crlf            ; $E009
        jmp put_string          ; $E00C
        jmp warm_start          ; $E00F
        jmp key_ready           ; $E012

        .assert jump_table = $E000, error, "jump table moved"

; ==== Start ======================================================================================

; The CPU starts here after power-on and every reset. A reset leaves I clear and D as it was.
reset:
        cld
        ldx #$FF
        txs
        lda #<default_irq       ; give both vectors their monitor handlers
        sta irq_vector
        lda #>default_irq
        sta irq_vector+1
        lda #<break_brk
        sta brk_vector
        lda #>break_brk
        sta brk_vector+1
        stz saved_a             ; a fresh program starts at $0200 with clear registers
        stz saved_x
        stz saved_y
        lda #$20                ; bit 5 of P always reads 1
        sta saved_p
        stx saved_s             ; X is still $FF
        stz saved_pc
        lda #$02
        sta saved_pc+1
        stz ptr
        sta ptr+1
        stz last_key
        print banner_text
        ; fall through to the prompt

; The monitor's main loop: a fresh stack, interrupts on, a prompt, a command.
warm_start:
        cld
        ldx #$FF
        txs
        cli                     ; a program's IRQ handler keeps running while the monitor waits
command_loop:
        jsr fresh_line          ; a program may have left the cursor inside a line
        print prompt_text
        jsr read_line
        bcs command_loop        ; Esc dropped the line
        jsr skip_blanks
        beq command_loop        ; an empty line
        inc pos
        ldx #cmd_count - 1      ; look the letter up in cmd_letters
@find:  cmp cmd_letters,x
        beq @found
        dex
        bpl @find
        jmp err_unknown
@found: txa
        asl a
        tax
        jsr @dispatch
        bra command_loop
@dispatch:
        jmp (cmd_routines,x)    ; the 65C02's indexed indirect jump

cmd_letters:
        .byte "?DMFGRLTB"
cmd_count = * - cmd_letters
cmd_routines:
        .word cmd_help, cmd_dump, cmd_memory, cmd_fill, cmd_go
        .word cmd_register, cmd_load, cmd_terminal, cmd_beep

; ==== Keyboard and terminal =====================================================================

; Waits for a key and returns its character in A. X and Y are kept.
get_char:
        lda KBD_DATA            ; bit 7 goes up when a key arrives
        bpl get_char
        bit KBD_STROBE          ; touching the strobe takes the key
        and #$7F
        rts

; C set when a key is waiting; the key stays there. A, X and Y are kept.
key_ready:
        pha
        lda KBD_DATA
        asl a                   ; bit 7 into C
        pla
        rts

; Prints the character in A. A, X, Y and the flags are kept. The terminal is always ready.
; Everything the monitor prints goes through here, so that it knows whether the cursor stands at
; the left edge: CR puts it there, a printable character moves it on, other bytes (LF included)
; leave the column. The terminal ignores bit 7.
put_char:
        sta TERM_OUT
        php
        pha
        and #$7F
        cmp #CR
        beq @left
        cmp #' '
        bcc @done               ; LF, BS, bell and the other control bytes
        stz at_left
        bra @done
@left:  sta at_left             ; CR is nonzero
@done:  pla
        plp
        rts

; Ends the line: CR returns to column 0, LF scrolls up. A, X and Y are kept.
put_crlf:
        pha
        lda #CR
        jsr put_char
        lda #LF
        jsr put_char
        pla
        rts

; Ends the line unless the cursor is known to stand at the left edge. A, X and Y are kept.
fresh_line:
        pha
        lda at_left
        bne @done
        jsr put_crlf
@done:  pla
        rts

put_space:
        pha
        lda #' '
        jsr put_char
        pla
        rts

; Prints A as two hex digits. A, X and Y are kept.
put_hex:
        pha
        lsr a
        lsr a
        lsr a
        lsr a
        jsr put_nibble
        pla
        pha
        and #$0F
        jsr put_nibble
        pla
        rts

put_nibble:                     ; 0-15 in A becomes '0'-'9' or 'A'-'F'
        cmp #10
        bcc @digit
        adc #'A' - '0' - 10 - 1 ; C is set here, so it adds one more
@digit: adc #'0'
        jmp put_char

; Prints the word at ptr as four hex digits.
put_ptr:
        lda ptr+1
        jsr put_hex
        lda ptr
        jmp put_hex

; Prints the zero-terminated text at A (low), Y (high), of any length. X is kept.
put_string:
        sta str_ptr
        sty str_ptr+1
        ldy #0
@next:  lda (str_ptr),y
        beq @done
        jsr put_char
        iny
        bne @next
        inc str_ptr+1           ; on into the next page
        bra @next
@done:  rts

; Reads one line into line_buffer, zero-terminated, with its length in X, and sets pos to 0.
; Letters become upper case, Backspace and Delete erase, Enter (CR or LF, or both) ends the line
; and starts a new one on the screen. Esc drops the line and returns with C set; else C clear.
read_line:
        ldx #0
@key:   jsr get_char
        ldy last_key            ; remember this key, look at the one before
        sta last_key
        cmp #LF
        bne @not_lf
        cpy #CR                 ; the LF of a CR LF pair: the line already ended
        beq @key
        bra @enter
@not_lf:
        cmp #CR
        beq @enter
        cmp #ESC
        beq @escape
        cmp #BS
        beq @erase
        cmp #DEL
        beq @erase
        cmp #' '
        bcc @key                ; other control keys mean nothing here
        cmp #'a'
        bcc @store
        cmp #'z' + 1
        bcs @store
        and #$DF                ; a-z to A-Z
@store: cpx #LINE_MAX
        bcs @full
        sta line_buffer,x
        inx
        jsr put_char            ; echo
        bra @key
@full:  lda #BELL               ; the line is full: the terminal beeps
        jsr put_char
        bra @key
@erase: cpx #0
        beq @key
        dex
        lda #BS                 ; the terminal's backspace erases the character it steps back on
        jsr put_char
        bra @key
@escape:
        lda #'\'                ; show that the line was dropped
        jsr put_char
        jsr put_crlf
        sec
        rts
@enter: stz line_buffer,x
        stz pos
        jsr put_crlf
        clc
        rts

; ==== Reading the command line ==================================================================

; Steps pos over spaces and equals signs; returns the next character in A with Z set at the end
; of the line. X holds pos.
skip_blanks:
        ldx pos
@next:  lda line_buffer,x
        cmp #' '
        beq @skip
        cmp #'='
        bne @done
@skip:  inx
        bra @next
@done:  stx pos
        cmp #0
        rts

; The value of hex digit A in A with C clear, or C set when A is no hex digit.
hex_value:
        cmp #'0'
        bcc @no
        cmp #'9' + 1
        bcc @digit
        cmp #'A'
        bcc @no
        cmp #'F' + 1
        bcs @no
        sbc #'A' - 10 - 1       ; C is clear here, so it takes one more
        clc
        rts
@digit: sbc #'0' - 1
        clc
        rts
@no:    sec
        rts

; Reads a hex number at pos into `number` (the last four digits count). C clear when there was
; one; C set, with pos unchanged, when the next thing on the line is not a hex digit.
parse_hex:
        jsr skip_blanks
        stz number
        stz number+1
        ldy #0                  ; digits read
@next:  lda line_buffer,x
        jsr hex_value
        bcs @end
        asl number              ; number = number * 16 + digit
        rol number+1
        asl number
        rol number+1
        asl number
        rol number+1
        asl number
        rol number+1
        ora number
        sta number
        inx
        iny
        bra @next
@end:   stx pos
        cpy #1                  ; C set when at least one digit was read
        bcc @none
        clc
        rts
@none:  sec
        rts

; Like parse_hex, but a missing number is an error that ends the command.
require_hex:
        jsr parse_hex
        bcs error_syntax
        rts

; A number that must fit in one byte, returned in A.
require_byte:
        jsr require_hex
        lda number+1
        bne error_syntax
        lda number
        rts

; Ends the command with an error unless only blanks are left on the line.
require_end:
        jsr skip_blanks
        bne error_syntax
        rts

; ---- Errors: a message, then back to the prompt with a fresh stack --------------------------------
error_syntax:
        print syntax_text
        jmp warm_start
err_unknown:
        print unknown_text
        jmp warm_start

; ==== ? : help ====================================================================================
cmd_help:
        print help_text
        rts

; ==== D [from [to]] : dump memory as hex and ASCII ===============================================
; Sixteen bytes a line from `from`, up to and including the line that holds `to` (default: 128
; bytes). Without addresses it goes on where the last dump or M left off. The device page is
; shown as -- and not read: reading a device register can take a key or a serial byte.
cmd_dump:
        jsr parse_hex
        bcs @range_default      ; no address: go on from ptr
        lda number
        sta ptr
        lda number+1
        sta ptr+1
        jsr parse_hex
        bcc @range_given
@range_default:
        clc
        lda ptr
        adc #DUMP_BYTES - 1
        sta number
        lda ptr+1
        adc #0
        sta number+1
        bcc @range_given
        lda #$FF                ; do not wrap past $FFFF
        sta number
        sta number+1
@range_given:
        jsr require_end
        lda number
        sta ptr_end
        lda number+1
        sta ptr_end+1
@line:  jsr put_ptr
        jsr put_space
        ldy #0                  ; the hex part
@hex:   jsr put_space
        jsr dump_read
        bcs @hidden
        jsr put_hex
        bra @hex_next
@hidden:
        lda #'-'
        jsr put_char
        jsr put_char
@hex_next:
        iny
        cpy #16
        bne @hex
        jsr put_space
        jsr put_space
        ldy #0                  ; the ASCII part: printable characters, others as dots
@ascii: jsr dump_read
        bcs @dot
        cmp #' '
        bcc @dot
        cmp #DEL
        bcc @show
@dot:   lda #'.'
@show:  jsr put_char
        iny
        cpy #16
        bne @ascii
        jsr put_crlf
        clc                     ; ptr += 16
        lda ptr
        adc #16
        sta ptr
        bcc @check
        inc ptr+1
        beq @done               ; wrapped past $FFFF: the end of memory
@check: lda ptr_end             ; go on while ptr <= ptr_end
        cmp ptr
        lda ptr_end+1
        sbc ptr+1
        bcs @line
@done:  rts

; Reads the byte at ptr + Y into A with C clear, or returns C set for the device page. Y is kept.
dump_read:
        tya
        clc
        adc ptr
        sta scan
        lda ptr+1
        adc #0
        sta scan+1
        cmp #>KBD_DATA          ; the device page is $A000-$A0FF
        beq @device
        lda (scan)              ; zero-page indirect, a 65C02 mode
        clc
        rts
@device:
        sec
        rts

; ==== M addr [bytes] : examine and change memory =================================================
; With bytes after the address they are stored there, one after the other. Without, each
; address is shown with its byte and a line is read: hex bytes to store from there, an empty line
; for the next address, - for the one before, . or Esc to stop.
cmd_memory:
        jsr require_hex
        lda number
        sta ptr
        lda number+1
        sta ptr+1
        jsr skip_blanks
        beq @interactive
        jsr store_bytes
        jsr require_end
        rts
@interactive:
        jsr put_ptr
        jsr put_space
        jsr put_space
        lda (ptr)
        jsr put_hex
        jsr put_space
        jsr put_space
        jsr read_line
        bcs @stop
        jsr skip_blanks
        beq @forward
        cmp #'.'
        beq @stop
        cmp #'-'
        beq @back
        jsr store_bytes
        jsr skip_blanks
        beq @interactive
        print what_text         ; not a byte: show the same address again
        bra @interactive
@forward:
        inc ptr
        bne @interactive
        inc ptr+1
        bra @interactive
@back:  lda ptr
        bne @low
        dec ptr+1
@low:   dec ptr
        bra @interactive
@stop:  rts

; Stores the hex bytes at pos from ptr on, moving ptr past each. Stops at the first thing that is
; not a byte; a byte that does not stay (ROM) is reported. A number above $FF is an error.
store_bytes:
        jsr parse_hex
        bcs @done
        lda number+1
        bne @too_big
        lda number
        sta (ptr)
        ldx ptr+1
        cpx #>KBD_DATA          ; a device register need not read back what was written
        beq @next
        cmp (ptr)
        beq @next
        print rom_text
        jsr put_ptr
        jsr put_crlf
@next:  inc ptr
        bne store_bytes
        inc ptr+1
        bra store_bytes
@too_big:
        jmp error_syntax
@done:  rts

; ==== F from to byte : fill memory ================================================================
; Fills from `from` through `to`. The device page is skipped: filling it would write to devices.
cmd_fill:
        jsr require_hex
        lda number
        sta ptr
        lda number+1
        sta ptr+1
        jsr require_hex
        lda number
        sta ptr_end
        lda number+1
        sta ptr_end+1
        jsr require_byte
        sta temp
        jsr require_end
        lda ptr_end             ; the range must not run backwards
        cmp ptr
        lda ptr_end+1
        sbc ptr+1
        bcs @store
        jmp error_syntax
@store: lda ptr+1
        cmp #>KBD_DATA
        beq @next
        lda temp
        sta (ptr)
@next:  lda ptr                 ; stop after ptr_end
        cmp ptr_end
        bne @step
        lda ptr+1
        cmp ptr_end+1
        beq @done
@step:  inc ptr
        bne @store
        inc ptr+1
        bra @store
@done:  rts

; ==== G [addr] : go ===============================================================================
; With an address the program starts there; without one, the registers saved at the last break
; are restored and the program continues where it stopped. A program that starts on an empty stack
; (S = $FF: G with an address, or after a reset or a return by RTS) gets a return address into the
; monitor pushed first, so that its RTS comes back to the prompt. RTI makes the jump: it loads P
; and PC together (and, on this CPU, always leaves I clear).
cmd_go:
        jsr parse_hex
        bcs @continue
        jsr require_end
        lda number
        sta saved_pc
        lda number+1
        sta saved_pc+1
        lda #$FF                ; a fresh stack
        sta saved_s
        bra @stack
@continue:
        jsr require_end
@stack: ldx saved_s
        txs
        cpx #$FF
        bne @launch
        lda #>(go_return - 1)   ; the way back; RTS adds one to the address it pulls
        pha
        lda #<(go_return - 1)
        pha
@launch:
        lda saved_pc+1
        pha
        lda saved_pc
        pha
        lda saved_p
        pha
        stz at_left             ; the program may print without the monitor seeing it
        lda saved_a
        ldx saved_x
        ldy saved_y
        rti

; A program started by G returns here with RTS: keep its registers for R, then the prompt.
go_return:
        php
        sta saved_a
        stx saved_x
        sty saved_y
        pla
        and #$EF                ; B is no part of a program's state
        sta saved_p
        tsx
        stx saved_s
        cld
        jmp warm_start

; ==== R [reg value] : show or set the registers saved at the last break ========================
; R alone shows them; R PC 0300, R A 41 (or R A=41) sets one and shows them all.
cmd_register:
        jsr skip_blanks
        beq show_regs
        cmp #'P'
        bne @single
        lda line_buffer+1,x
        cmp #'C'
        bne @single
        inx
        inx
        stx pos
        jsr require_hex
        jsr require_end
        lda number
        sta saved_pc
        lda number+1
        sta saved_pc+1
        bra show_regs
@single:
        lda line_buffer,x
        ldy #4                  ; find the letter among A X Y P S
@find:  cmp reg_letters,y
        beq @found
        dey
        bpl @find
        jmp error_syntax
@found: inx
        stx pos
        phy
        jsr require_byte
        sta temp
        jsr require_end
        lda temp
        ply
        cpy #3                  ; P: B cannot be set, bit 5 always reads 1
        bne @put
        and #$EF
        ora #$20
@put:   sta saved_a,y
        ; fall through

; Prints the saved registers under a heading, P also bit by bit.
show_regs:
        print reg_heading
        lda saved_pc+1
        jsr put_hex
        lda saved_pc
        jsr put_hex
        ldy #0                  ; A X Y S P
@reg:   jsr put_space
        lda saved_a,y
        cpy #3
        bne @not_p
        lda saved_s             ; S is shown before P
@not_p: cpy #4
        bne @put
        lda saved_p
@put:   jsr put_hex
        iny
        cpy #5
        bne @reg
        jsr put_space
        lda saved_p             ; the flags, N first
        sta temp
        ldy #8
@bit:   asl temp
        lda #'0'
        adc #0
        jsr put_char
        dey
        bne @bit
        jmp put_crlf

reg_letters:
        .byte "AXYPS"

; ==== L : load Intel HEX records ==================================================================
; Reads records ":llaaaatt<data>cc" typed or pasted, echoing them, until the end record
; (type 01) or Esc. A data record (type 00) of up to 64 bytes is stored only when its checksum is
; right; other record types are checked and ignored. A bad record is reported once the rest of its
; line has been echoed, and the load goes on with the next one.
cmd_load:
        jsr require_end
        print load_text
        stz load_bytes
        stz load_bytes+1
        stz load_errors
@next:  jsr load_char           ; skip to the colon that starts a record
@colon: cmp #':'
        bne @next
        jsr load_record
        bcc @next
        beq @end                ; the end record
@rest:  cmp #':'                ; a bad record: a colon starts the next record at once,
        beq @report
        cmp #CR                 ; anything else is echoed up to the end of the line
        beq @report
        jsr load_char
        bra @rest
@report:
        pha
        jsr fresh_line
        ldx rec_error
        lda bad_texts,x
        ldy bad_texts+1,x
        jsr put_string
        cpx #BAD_SUM
        bne @counted
        lda rec_addr_hi         ; a wrong checksum names the record's address
        jsr put_hex
        lda rec_addr_lo
        jsr put_hex
@counted:
        jsr put_crlf
        inc load_errors
        pla
        bra @colon
@end:   jsr load_char           ; the rest of the end record's line
        cmp #CR
        bne @end
        print loaded_text
        lda load_bytes+1
        jsr put_hex
        lda load_bytes
        jsr put_hex
        print bytes_text
        lda load_errors
        beq @done
        lda #'$'
        jsr put_char
        lda load_errors
        jsr put_hex
        print errors_text
@done:  rts

; Reads one record after its colon and stores a good data record. Returns C clear when the
; record is done with (stored or ignored); C set and Z set for the end record; C set and Z clear
; for a bad record, with what was wrong in rec_error and in A the character that broke it, or 0
; when the record was read to its end.
load_record:
        stz checksum
        ldx #0                  ; the length, the address (high byte first) and the type
@head:  jsr load_byte
        bcs @broken
        sta rec_length,x
        inx
        cpx #4
        bne @head
        lda rec_length
        cmp #LINE_MAX + 1
        bcs @too_long
        ldx #0                  ; the data wait in line_buffer until the checksum is known
@data:  cpx rec_length
        beq @sum
        jsr load_byte
        bcs @broken
        sta line_buffer,x
        inx
        bra @data
@sum:   jsr load_byte           ; the checksum byte makes the sum of all bytes zero
        bcs @broken
        lda checksum
        bne @checksum_error
        lda rec_type
        beq @store
        cmp #1
        beq @end
        clc                     ; other types mean nothing to a 16-bit machine
        rts
@end:   lda #0                  ; Z set
        sec
        rts
@broken:
        ldx #BAD_RECORD
        bra @bad
@too_long:
        ldx #BAD_LENGTH
        bra @bad_to_the_end
@checksum_error:
        ldx #BAD_SUM
@bad_to_the_end:
        lda #0                  ; nothing read that the caller must look at
@bad:   stx rec_error
        ldx #1                  ; Z clear, A kept
        sec
        rts
@store: lda rec_addr_lo         ; (zp),Y needs the address in zero page
        sta scan
        lda rec_addr_hi
        sta scan+1
        ldy #0
@copy:  cpy rec_length
        beq @stored
        lda line_buffer,y
        sta (scan),y
        iny
        bra @copy
@stored:
        clc
        lda load_bytes
        adc rec_length
        sta load_bytes
        bcc @done
        inc load_bytes+1
@done:  clc
        rts

; Reads one key for the loader, echoing it; Esc ends the load (back to the prompt). The end of
; a line (CR, LF or both) comes back as CR.
load_char:
        jsr get_char
        ldy last_key
        sta last_key
        cmp #ESC
        beq @escape
        cmp #LF
        bne @not_lf
        cpy #CR                 ; the LF after a CR was shown already
        beq load_char
        bra @newline
@not_lf:
        cmp #CR
        beq @newline
        jmp put_char
@newline:
        jsr fresh_line          ; a report may have ended the line already
        lda #CR
        rts
@escape:
        jsr fresh_line
        print cancel_text
        jmp warm_start

; Reads two hex digits into A and adds the byte to the checksum, C clear. On a character that is
; no hex digit, returns it in A with C set.
load_byte:
        jsr load_char
        jsr upper_case
        pha
        jsr hex_value
        bcs @not_hex
        asl a
        asl a
        asl a
        asl a
        sta temp
        pla
        jsr load_char
        jsr upper_case
        pha
        jsr hex_value
        bcs @not_hex
        ora temp
        sta temp
        pla
        clc
        lda temp
        adc checksum
        sta checksum
        lda temp
        clc
        rts
@not_hex:
        pla
        sec
        rts

upper_case:
        cmp #'a'
        bcc @done
        cmp #'z' + 1
        bcs @done
        and #$DF
@done:  rts

; ==== T : serial terminal =========================================================================
; Keys go to the serial interface and received bytes to the screen, 19200 baud, 8 data bits, no
; parity, one stop bit, until Esc.
cmd_terminal:
        jsr require_end
        print term_text
        lda #$1F                ; 19200 baud, 8 bits, 1 stop bit
        sta SER_CONTROL
        lda #$0B                ; no parity
        sta SER_COMMAND
@poll:  lda KBD_DATA
        bpl @receive
        bit KBD_STROBE
        and #$7F
        cmp #ESC
        beq @leave
        tax
@send:  lda SER_STATUS          ; wait until the interface can take a byte
        and #$10
        beq @send
        stx SER_DATA
@receive:
        lda SER_STATUS
        and #$08
        beq @poll
        lda SER_DATA
        jsr put_char
        bra @poll
@leave: jsr fresh_line
        rts

; ==== B : beep ====================================================================================
; About 0.15 s of an 830 Hz tone at 1 MHz: the speaker flips on every access, every 600 cycles.
cmd_beep:
        jsr require_end
        ldy #0                  ; 256 flips
@flip:  bit SPEAKER
        ldx #118                ; 118 * 5 cycles, plus the rest of the loop, make about 600
@wait:  dex
        bne @wait
        dey
        bne @flip
        rts

; ==== Interrupts ==================================================================================
; IRQ and BRK share the vector at $FFFE. The status byte on the stack tells them apart: bit 4
; (B) is set after BRK. Each then goes on through its word in the RAM block.
irq_entry:
        pha
        phx
        tsx
        lda $0103,x             ; the pushed status, under X and A
        and #$10
        bne @brk
        plx
        pla
        jmp (irq_vector)
@brk:   plx
        pla
        jmp (brk_vector)

; The IRQ handler until a program installs its own.
default_irq:
        rti

; BRK and NMI stop the program and show its registers. The stack holds P, then PC.
break_brk:
        sta saved_a
        sty saved_y
        lda #<brk_text
        ldy #>brk_text
        bra break_common
nmi_entry:
        sta saved_a
        sty saved_y
        lda #<nmi_text
        ldy #>nmi_text
break_common:
        stx saved_x
        sta str_ptr             ; keep the message while the stack is read
        sty str_ptr+1
        ply                     ; the interrupted P
        pla
        sta saved_pc
        pla
        sta saved_pc+1
        tya
        and #$EF                ; B is no part of a program's state
        sta saved_p
        tsx
        stx saved_s
        cld
        jsr fresh_line
        lda str_ptr
        ldy str_ptr+1
        jsr put_string
        jsr show_regs
        jmp warm_start

; ==== Texts =======================================================================================
        .rodata
banner_text:
        .byte CR, LF, "Corvel Monitor ", VERSION_TEXT, CR, LF
        .byte "Type ? for help.", CR, LF, 0
prompt_text:
        .byte "> ", 0
unknown_text:
        .byte "? Unknown command: type ? for help", CR, LF, 0
syntax_text:
        .byte "? Syntax", CR, LF, 0
what_text:
        .byte "? Hex bytes, Enter, - or .", CR, LF, 0
rom_text:
        .byte "? Read-only at ", 0
reg_heading:
        .byte "  PC  A  X  Y  S  P NV-BDIZC", CR, LF, 0
brk_text:
        .byte "BRK", CR, LF, 0
nmi_text:
        .byte "NMI", CR, LF, 0
load_text:
        .byte "Send Intel HEX records; Esc cancels.", CR, LF, 0
loaded_text:
        .byte "Loaded $", 0
bytes_text:
        .byte " bytes", CR, LF, 0
errors_text:
        .byte " bad records", CR, LF, 0
bad_texts:                      ; the reports of bad records, by rec_error
BAD_RECORD = * - bad_texts
        .word bad_rec_text
BAD_LENGTH = * - bad_texts
        .word long_text
BAD_SUM = * - bad_texts
        .word bad_sum_text
bad_rec_text:
        .byte "? Bad record", 0
long_text:
        .byte "? Record longer than 64 bytes", 0
bad_sum_text:
        .byte "? Checksum error at ", 0
cancel_text:
        .byte "Load cancelled", CR, LF, 0
term_text:
        .byte "Serial terminal at 19200 8N1; Esc leaves.", CR, LF, 0
help_text:
        .byte "Commands (numbers in hex):", CR, LF
        .byte " D [from [to]]      dump memory as hex and ASCII", CR, LF
        .byte " M addr [bytes]     examine and change memory", CR, LF
        .byte " F from to byte     fill memory", CR, LF
        .byte " G [addr]           go; RTS or BRK returns", CR, LF
        .byte " R [reg value]      show or set registers", CR, LF
        .byte " L                  load Intel HEX records", CR, LF
        .byte " T                  serial terminal; Esc leaves", CR, LF
        .byte " B                  beep", CR, LF
        .byte " ?                  this help", CR, LF, 0

; ==== The CPU's vectors ===========================================================================
        .segment "VECTORS"
        .word nmi_entry         ; $FFFA NMI: panel button or NMI clock
        .word reset             ; $FFFC reset
        .word irq_entry     ; $FFFE IRQ and BRK
