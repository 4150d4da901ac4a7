/* The C program the debug adapter's client tests launch, built with the cc65 kit: it adds 1 to 5
 * into a global through a function, prints the total and ends with status 7 (15 - 8) through
 * the kit's exit, an STP. The tests find its lines by the text on them. */
#include <stdio.h>

unsigned char total;

static void add(unsigned char amount)
{
    total += amount;
}

int main(void)
{
    unsigned char k;

    for (k = 1; k <= 5; ++k) {
        add(k);
    }
    printf("total %u\n", total);
    return total - 8;
}
