// What the debugger's steps leave behind: a trace line for every step, and the opcode profile.
#include "corvel/core/text.h"
#include "corvel/debugger/debug_engine.h"

#include <algorithm>
#include <cstdio>

namespace corvel {

void DebugEngine::OpenTrace(const std::string& name) {
    traceFile.reset();
    traceFile = files.Create(name);
}

void DebugEngine::WriteTraceLine() {
    const MachineState& state = machine.state;
    std::string& line = traceLine;
    line.clear();
    AppendListingLine(line, machine, symbols, previousPC, this);
    if (line.size() < 40) line.append(40 - line.size(), ' ');
    line += " a=";
    AppendHex(line, state.A, 2, HexCase::Lower);
    line += " x=";
    AppendHex(line, state.X, 2, HexCase::Lower);
    line += " y=";
    AppendHex(line, state.Y, 2, HexCase::Lower);
    line += " sp=";
    AppendHex(line, state.S, 3, HexCase::Lower);
    line += " ps=";
    AppendFlags(line, state.P);
    line += " clk=";
    AppendHex(line, lastCycles, 2, HexCase::Lower);
    line += ' ';
    for (const auto& slot : watches.entries) {
        if (!slot) continue;
        AppendHex(line, *slot, 4);
        line += ':';
        AppendHex(line, machine.memory[*slot], 2);
        line += ' ';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), traceFile.get());
}

void DebugEngine::StartProfile() {
    profileCounts = {};
    profilingOn = true;
    countedSinceWrite = false;
}

void DebugEngine::WriteProfile() {
    // Most frequent first, the lowest opcode first among equal counts.
    std::array<std::uint8_t, 256> order{};
    for (std::size_t opcode = 0; opcode < order.size(); ++opcode)
        order[opcode] = static_cast<std::uint8_t>(opcode);
    std::stable_sort(order.begin(), order.end(),
                     [this](std::uint8_t a, std::uint8_t b) { return profileCounts[a] > profileCounts[b]; });
    std::string text;
    for (std::uint8_t opcode : order) {
        if (profileCounts[opcode] == 0) break;
        char row[48];
        std::snprintf(row, sizeof row, "%9u  %02X  %s\n", profileCounts[opcode], opcode,
                      OpcodeTable[opcode].mnemonic);
        text += row;
    }
    // The counts stay when the file cannot be written, so nothing counted is lost.
    if (!files.WriteWhole(ProfileFileName, text)) return;
    profileCounts = {};
    countedSinceWrite = false;
}

} // namespace corvel
