// Program entry: chooses the front end from the command line.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("corvel 0.1.0\n");
            return 0;
        }
    }
    std::printf("corvel: the front ends are not built yet\n");
    return 0;
}
