// How long the debugger takes to load ld65's debug information: a file of the records ld65 writes
// for a program of many modules (files, lines with their spans, segments, scopes, labels, C
// symbols), made to about SIZE megabytes (1 by default) and to eight times as many. Each is read
// (the reader alone), then loaded as the debugger's engine loads a program's (read, its source map
// made, its labels merged into a symbol table). Prints the median and the slowest of up to 30 loads.
//   debug_info_benchmark [SIZE_MB]
#include "corvel/debugger/debug_info.h"
#include "corvel/debugger/source_map.h"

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

// Debug information of about `bytes` bytes: modules of a C file and its assembler file, each with
// 40 lines of code in a segment of its own.
std::string MakeDebugInfo(std::size_t bytes) {
    std::string files, lines, modules, scopes, segments, spans, symbols, cSymbols;
    std::size_t module = 0, line = 0, span = 0, symbol = 0, scope = 0;
    char text[256];
    while (files.size() + lines.size() + modules.size() + scopes.size() + segments.size() + spans.size() +
               symbols.size() + cSymbols.size() <
           bytes) {
        const unsigned start = static_cast<unsigned>(0x0200 + (module * 0x90) % 0x7C00);
        std::snprintf(text, sizeof text,
                      "file\tid=%zu,name=\"src/module%zu.c\",size=4182,mtime=0x6B39005B,mod=%zu\n",
                      2 * module, module, module);
        files += text;
        std::snprintf(text, sizeof text,
                      "file\tid=%zu,name=\"module%zu.s\",size=9120,mtime=0x6B39005E,mod=%zu\n",
                      2 * module + 1, module, module);
        files += text;
        std::snprintf(text, sizeof text, "mod\tid=%zu,name=\"module%zu.o\",file=%zu\n", module, module,
                      2 * module);
        modules += text;
        std::snprintf(text, sizeof text,
                      "seg\tid=%zu,name=\"CODE%zu\",start=0x%06X,size=0x0090,addrsize=absolute,type=ro,"
                      "oname=\"program.prg\",ooffs=%zu\n",
                      module, module, start, 2 + module * 0x90);
        segments += text;
        std::snprintf(text, sizeof text, "scope\tid=%zu,name=\"\",mod=%zu,size=144,span=%zu\n", scope, module,
                      span);
        scopes += text;
        std::snprintf(
            text, sizeof text,
            "scope\tid=%zu,name=\"_function%zu\",mod=%zu,type=scope,size=144,parent=%zu,sym=%zu,span=%zu\n",
            scope + 1, module, module, scope, symbol, span);
        scopes += text;
        std::snprintf(
            text, sizeof text,
            "sym\tid=%zu,name=\"_function%zu\",addrsize=absolute,size=144,scope=%zu,def=%zu,ref=%zu,"
            "val=0x%04X,seg=%zu,type=lab\n",
            symbol, module, scope, line, line + 3, start, module);
        symbols += text;
        std::snprintf(text, sizeof text,
                      "csym\tid=%zu,name=\"function%zu\",scope=%zu,type=0,sc=ext,sym=%zu\n", module, module,
                      scope + 1, symbol);
        cSymbols += text;
        ++symbol;
        for (std::size_t k = 0; k < 40; ++k) {
            std::snprintf(text, sizeof text, "span\tid=%zu,seg=%zu,start=%zu,size=3\n", span + 1 + k, module,
                          3 * k);
            spans += text;
            // The C line and the assembler line of each piece of code.
            std::snprintf(text, sizeof text, "line\tid=%zu,file=%zu,line=%zu,type=1,span=%zu\n", line,
                          2 * module, 10 + k, span + 1 + k);
            lines += text;
            std::snprintf(text, sizeof text, "line\tid=%zu,file=%zu,line=%zu,span=%zu\n", line + 1,
                          2 * module + 1, 30 + 2 * k, span + 1 + k);
            lines += text;
            line += 2;
            if (k % 8 == 0) {
                std::snprintf(
                    text, sizeof text,
                    "sym\tid=%zu,name=\"L%04zX\",addrsize=absolute,scope=%zu,def=%zu,ref=%zu,val=0x%04zX,"
                    "seg=%zu,type=lab\n",
                    symbol, symbol, scope + 1, line, line, start + 3 * k, module);
                symbols += text;
                ++symbol;
            }
        }
        std::snprintf(text, sizeof text, "span\tid=%zu,seg=%zu,start=0,size=144\n", span, module);
        spans += text;
        span += 41;
        scope += 2;
        ++module;
    }
    return "version\tmajor=2,minor=0\n"
           "info\tcsym=0,file=0,lib=0,line=0,mod=0,scope=0,seg=0,span=0,sym=0,type=1\n" +
           cSymbols + files + lines + modules + scopes + segments + spans + symbols +
           "type\tid=0,val=\"00\"\n";
}

// Times `load` up to 30 times; prints the median and the slowest, in milliseconds.
template <typename Load> void Measure(const char* label, std::size_t bytes, Load load) {
    std::vector<double> milliseconds;
    for (int run = 0; run < 30; ++run) {
        const auto start = Clock::now();
        load();
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (milliseconds.back() > 2000) break;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%-44s %6.2f MB: median %7.2f ms, slowest %7.2f ms\n", label,
                static_cast<double>(bytes) / 1048576.0, milliseconds[milliseconds.size() / 2],
                milliseconds.back());
}

} // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::strtod(argv[1], nullptr) : 1.0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "corvel-debug-info-benchmark";
    std::filesystem::create_directories(folder);
    for (const double size : {megabytes, 8 * megabytes}) {
        const std::string text = MakeDebugInfo(static_cast<std::size_t>(size * 1048576));
        const std::string path = (folder / "program.dbg").string();
        std::ofstream(path, std::ios::binary) << text;
        const corvel::DebugInfoRead check = corvel::LoadDebugInfoFile(path);
        if (!check.info) {
            std::fprintf(stderr, "debug_info_benchmark: the made file was refused: %s\n",
                         check.error.c_str());
            return 1;
        }
        std::printf("%zu lines, %zu spans, %zu symbols\n", check.info->lines.size(), check.info->spans.size(),
                    check.info->symbols.size());
        Measure("read (LoadDebugInfoFile):", text.size(), [&] { corvel::LoadDebugInfoFile(path); });
        // What DebugEngine::LoadDebugInfo does with a program's file.
        Measure("read, source map made, labels merged:", text.size(), [&] {
            corvel::SourceMap map;
            corvel::SymbolTable symbols;
            const corvel::DebugInfoRead read = corvel::LoadDebugInfoFile(path);
            map.Add(*read.info, path);
            symbols.Merge(corvel::DebugInfoLabels(*read.info));
        });
    }
    std::filesystem::remove_all(folder);
    return 0;
}
