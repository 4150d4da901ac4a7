// How long the debugger takes to read a symbol file of 10,000 lines, as every start-up pass does:
// once in the simulator's own format (ascending, checked for order) and once as an ld65 label file
// (any order, sorted on reading); then a crowded label file, its names on 16 addresses, at LINES
// and at four times as many, to show that the reading grows with the file's size and no faster.
// Prints the median and the slowest of up to 50 readings.
//   symbol_benchmark [LINES]
#include "corvel/debugger/symbols.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The median reading in milliseconds.
double Measure(const char* label, const std::string& path, std::size_t lines) {
    std::vector<double> milliseconds;
    std::size_t read = 0;
    const std::size_t runs = std::clamp<std::size_t>(2'000'000 / (lines + 1), 3, 50);
    for (std::size_t run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const corvel::SymbolFileResult result = corvel::LoadSymbolFile(path);
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        read = result.table.Count();
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%-34s %zu lines, %zu symbols: median %.2f ms, slowest %.2f ms\n", label, lines, read,
                milliseconds[milliseconds.size() / 2], milliseconds.back());
    return milliseconds[milliseconds.size() / 2];
}

// An ld65 label file of `lines` lines whose names fall on 16 addresses, a few repeated.
void WriteCrowdedLabels(const std::string& path, std::size_t lines) {
    std::ofstream file(path);
    for (std::size_t line = 0; line < lines; ++line) {
        char text[64];
        std::snprintf(text, sizeof text, "al %06X .n%zu\n", static_cast<unsigned>(0xE000 + line % 16),
                      line % 100 == 99 ? line - 16 : line);
        file << text;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvel-symbol-benchmark";
    std::filesystem::create_directories(folder);
    const std::string plain = (folder / "plain.sym").string();
    const std::string labels = (folder / "labels.sym").string();
    {
        std::ofstream plainFile(plain);
        std::ofstream labelFile(labels);
        for (std::size_t line = 0; line < lines; ++line) {
            const unsigned address = static_cast<unsigned>(1 + line * 0xFFFF / (lines + 1));
            char text[64];
            std::snprintf(text, sizeof text, "%04X LABEL_%zu\n", address, line);
            plainFile << text;
            // The linker writes its labels in no particular order.
            const std::size_t shuffled = (line * 7919) % lines;
            std::snprintf(text, sizeof text, "al %06X .label_%zu\n",
                          static_cast<unsigned>(1 + shuffled * 0xFFFF / (lines + 1)), shuffled);
            labelFile << text;
        }
    }
    Measure("simulator symbol file:", plain, lines);
    Measure("ld65 label file:", labels, lines);
    const std::string crowded = (folder / "crowded.lbl").string();
    WriteCrowdedLabels(crowded, lines);
    const double once = Measure("label file, 16 addresses:", crowded, lines);
    WriteCrowdedLabels(crowded, 4 * lines);
    const double fourTimes = Measure("label file, 16 addresses, 4x:", crowded, 4 * lines);
    std::printf("four times the lines took %.1f times as long\n", fourTimes / once);
    std::filesystem::remove_all(folder);
    return 0;
}
