/* A program that reads what is typed: whole numbers, one a line, until an empty line (or Ctrl+D),
 * then their sum. Its status is 0, or 1 when no number came.
 *   printf '12\n30\n\n' | corvel --headless --speed max --exit-on-stp --load sum.prg --run 0200 */
#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    char line[40];
    long sum = 0;
    int count = 0;

    puts("Type whole numbers, one a line; an empty line ends.");
    while (fgets(line, sizeof line, stdin) != NULL && line[0] != '\n') {
        sum += atol(line);
        ++count;
    }
    printf("%d numbers, sum %ld\n", count, sum);
    return count == 0 ? 1 : 0;
}
