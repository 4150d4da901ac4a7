/* The kit's conio and stdio beside each other: a key taken without echo, bytes written as they
 * are, tabs, standard error and the machine without files. */
#include <conio.h>
#include <errno.h>
#include <stdio.h>

int main(void)
{
    char key;

    while (!kbhit()) {
    }
    key = cgetc();
    cprintf("key %c\r\n", key);
    key = cgetc();
    cputs(key == '\r' ? "Return is CR\r\n" : "Return is not CR\r\n");
    printf("a\tb\tc\n");
    printf("1234567\tx\n");
    fprintf(stderr, "on standard error\n");
    if (fopen("notes.txt", "r") == NULL && errno == ENOENT) {
        puts("no files");
    }
    return kbhit() ? 2 : 0;
}
