/* The first program: a greeting on the terminal, and status 0 for the shell.
 *   make            builds hello.prg (and hello.lbl, hello.dbg for the debugger)
 *   make run        runs it without a window: corvel --headless --exit-on-stp ...
 *   corvel --load hello.prg --run 0200      runs it in the window */
#include <stdio.h>

int main(void)
{
    printf("Hello, world!\n");
    return 0;
}
