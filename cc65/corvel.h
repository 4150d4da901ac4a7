/* The Corvel board as a C program sees it: the device registers by name and the kit's own calls.
 * stdio (printf, puts, getchar, fgets) reads the keyboard and writes the terminal through
 * corvel.lib, and so do conio.h's cputc, cgetc and kbhit; exit(n) and a return from main stop the
 * processor with n in A (corvel --headless --exit-on-stp makes it the exit status). */
#ifndef CORVEL_H
#define CORVEL_H

/* A device register: reading or writing it is an access the device sees. */
#define CORVEL_REGISTER(address) (*(volatile unsigned char*)(address))

/* ---- The device page, 0xA000-0xA0FF ---- */
#define CORVEL_KBD_DATA CORVEL_REGISTER(0xA000)    /* bit 7 set while a key waits, bits 0-6 the key */
#define CORVEL_KBD_STROBE CORVEL_REGISTER(0xA001)  /* any access takes the waiting key */
#define CORVEL_TERM_OUT CORVEL_REGISTER(0xA010)    /* a byte for the terminal (CR, LF, BS, bell) */
#define CORVEL_SPEAKER CORVEL_REGISTER(0xA020)     /* any access moves the speaker's cone once */
#define CORVEL_SER_DATA CORVEL_REGISTER(0xA030)    /* serial: the next byte received, or one to send */
#define CORVEL_SER_STATUS CORVEL_REGISTER(0xA031)  /* bit 3 a byte was received, bit 4 ready to send */
#define CORVEL_SER_COMMAND CORVEL_REGISTER(0xA032) /* bit 5 parity on, bits 7-6 its kind */
#define CORVEL_SER_CONTROL CORVEL_REGISTER(0xA033) /* bits 3-0 speed (0x0F 19200), 6-5 word, 7 stop */
#define CORVEL_PAR_DATA CORVEL_REGISTER(0xA040)    /* the parallel port's data, status and control */
#define CORVEL_PAR_STATUS CORVEL_REGISTER(0xA041)
#define CORVEL_PAR_CONTROL CORVEL_REGISTER(0xA042)

/* Bits of CORVEL_KBD_DATA and CORVEL_SER_STATUS. */
#define CORVEL_KEY_WAITING 0x80
#define CORVEL_SER_RECEIVED 0x08
#define CORVEL_SER_READY 0x10

/* ---- The monitor's RAM block, 0xA600-0xA67F: the vectors a program may point at its handlers ---- */
#define CORVEL_IRQ_VECTOR (*(void (**)(void))0xA600) /* IRQ handler, ending in RTI */
#define CORVEL_BRK_VECTOR (*(void (**)(void))0xA602) /* BRK handler (the monitor's by default) */

/* ---- The kit's calls ---- */
/* Back to the monitor's prompt; the program stays in memory (G 0200 runs it afresh). */
void corvel_monitor(void);
/* Moves the speaker's cone once: two clicks make one wave, so a tone is clicks at twice its pitch. */
void corvel_click(void);

#endif
