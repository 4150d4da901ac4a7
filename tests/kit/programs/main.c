/* Source lines to step through: main calls a function of its own, whose lines TL steps into and
 * NL steps over, then the C library's printf, and its status tells whether the sum came out. */
#include <stdio.h>

static int total;

static void twice_plus(int n)
{
    total += n;
    total *= 2;
}

int main(void)
{
    twice_plus(3);
    total += 1;
    printf("total %d\n", total);
    return total == 7 ? 0 : 1;
}
