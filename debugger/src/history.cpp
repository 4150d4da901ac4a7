// The ring of executed instructions and its lines.
#include "corvel/debugger/history.h"

#include "corvel/core/text.h"
#include "corvel/debugger/listing.h"

#include <algorithm>

namespace corvel {

InstructionHistory::InstructionHistory()
    : ring(std::make_unique<std::array<std::uint64_t, 2 * Capacity>>()) {}

void InstructionHistory::Commit(const std::uint64_t* end) {
    const auto written = static_cast<std::size_t>(end - WriteWindow());
    const std::size_t last = next + written;
    if (last > Capacity)
        std::copy(ring->begin() + Capacity, ring->begin() + static_cast<std::ptrdiff_t>(last), ring->begin());
    next = last & (Capacity - 1);
    count = std::min(Capacity, count + written);
}

std::vector<std::string> InstructionHistory::Lines(const Machine& machine, const SymbolTable& symbols,
                                                   std::size_t wanted) const {
    std::vector<std::string> lines;
    const std::size_t shown = std::min(wanted, count);
    lines.reserve(shown);
    for (std::size_t back = shown; back-- > 0;) {
        const std::uint64_t record = Back(back);
        const auto address = static_cast<std::uint16_t>(record);
        const StepHistory::Kind kind = StepHistory::KindOfRecord(record);
        std::string line;
        if (kind == StepHistory::Gap) {
            lines.emplace_back("---- the machine ran outside the debugger ----");
            continue;
        }
        if (kind == StepHistory::Irq || kind == StepHistory::Nmi) {
            AppendHex(line, address, 4);
            line += kind == StepHistory::Irq ? "  IRQ entry" : "  NMI entry";
        } else {
            AppendListingLine(line, machine, symbols, address, nullptr);
        }
        if ((record & StepHistory::HasRegisters) == 0) {
            lines.push_back(std::move(line));
            continue;
        }
        if (line.size() < 40) line.append(40 - line.size(), ' ');
        const auto byte = [record](int at) { return static_cast<std::uint8_t>(record >> (8 * at)); };
        line += " A=";
        AppendHex(line, byte(2), 2);
        line += " X=";
        AppendHex(line, byte(3), 2);
        line += " Y=";
        AppendHex(line, byte(4), 2);
        line += " P=";
        AppendFlags(line, byte(5));
        line += " S=1";
        AppendHex(line, byte(6), 2);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace corvel
