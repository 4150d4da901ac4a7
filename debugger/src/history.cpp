// The ring of executed instructions and its lines.
#include "corvel/debugger/history.h"

#include "corvel/core/text.h"
#include "corvel/debugger/listing.h"

#include <algorithm>

namespace corvel {

InstructionHistory::InstructionHistory() : ring(std::make_unique<std::array<std::uint64_t, Capacity>>()) {}

void InstructionHistory::Append(std::span<const std::uint64_t> records) {
    // A batch never holds more than the ring; only its newest Capacity would stay anyway.
    if (records.size() > Capacity) records = records.subspan(records.size() - Capacity);
    const std::size_t first = std::min(records.size(), Capacity - next);
    std::copy_n(records.begin(), first, ring->begin() + static_cast<std::ptrdiff_t>(next));
    std::copy(records.begin() + static_cast<std::ptrdiff_t>(first), records.end(), ring->begin());
    next = (next + records.size()) & (Capacity - 1);
    count = std::min(Capacity, count + records.size());
}

std::vector<std::string> InstructionHistory::Lines(const Machine& machine, const SymbolTable& symbols,
                                                   std::size_t wanted) const {
    std::vector<std::string> lines;
    const std::size_t shown = std::min(wanted, count);
    lines.reserve(shown);
    for (std::size_t back = shown; back-- > 0;) {
        const std::uint64_t record = Back(back);
        const auto address = static_cast<std::uint16_t>(record);
        const auto kind = static_cast<StepHistory::Kind>(record >> 56);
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
