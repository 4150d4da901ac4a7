/* Ends with the status typed on its first line: "r N" returns N from main, "e N" calls exit(N)
 * from a function below it; either way the function registered with atexit says goodbye first. */
#include <stdio.h>
#include <stdlib.h>

static void farewell(void)
{
    puts("Goodbye.");
}

static void leave(int status)
{
    exit(status);
}

int main(void)
{
    char line[16];
    int status;

    atexit(farewell);
    if (fgets(line, sizeof line, stdin) == NULL) {
        return 99;
    }
    status = atoi(line + 2);
    if (line[0] == 'e') {
        leave(status);
    }
    return status;
}
