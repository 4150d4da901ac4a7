// The listing line, the operand addresses and the listing's movement.
#include "corvel/debugger/listing.h"

#include "corvel/core/text.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvel {

namespace {

void PadTo(std::string& out, std::size_t start, std::size_t width) {
    if (out.size() - start < width) out.append(width - (out.size() - start), ' ');
}

AddressingMode ModeOf(std::uint8_t opcode) {
    return OpcodeTable[opcode].mode;
}

std::uint16_t Word(const Machine& machine, std::uint16_t address) {
    return machine.ReadWord(address);
}

// The target of a relative branch whose offset byte is at `offsetAddress` and whose next
// instruction starts at `next`.
std::uint16_t BranchTarget(const Machine& machine, std::uint16_t offsetAddress, std::uint16_t next) {
    return static_cast<std::uint16_t>(next + static_cast<std::int8_t>(machine.memory[offsetAddress]));
}

// The line of the listing from `top` that starts at `address`, if one of its lines does.
std::optional<int> ListingLineOf(const Machine& machine, std::uint16_t top, std::uint16_t address) {
    for (int line = 0; line < ListingLineCount; ++line) {
        if (top == address) return line;
        top = ListingForward(machine, top);
    }
    return std::nullopt;
}

// Where the listing starts when no walk back reaches nine instructions. 40 bytes back would never
// show `address`: its 19 lines would need 14 instructions or more to reach it, nine of which would
// have been found. So the start is the one of the 41 from `address` - 40 to `address` itself (which
// always shows it) that puts it on the line nearest the tenth, the one nearest `address` - 40
// among equals: in data just before code, as many lines of it as lead up to the address.
std::uint16_t GiveUpTop(const Machine& machine, std::uint16_t address) {
    constexpr int Reach = 40;
    constexpr int Middle = 9;
    std::uint16_t best = address;
    int bestDistance = ListingLineCount;
    for (int back = Reach; back >= 0; --back) {
        const auto top = static_cast<std::uint16_t>(address - back);
        const std::optional<int> line = ListingLineOf(machine, top, address);
        if (!line) continue;
        const int distance = *line > Middle ? *line - Middle : Middle - *line;
        if (distance < bestDistance) {
            best = top;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

std::uint8_t AppendListingLine(std::string& out, const Machine& machine, const SymbolTable& symbols,
                               std::uint16_t address, BranchTest* branches) {
    const std::uint8_t length = LengthAt(machine, address);
    AppendHex(out, address, 4);
    out += "  ";
    const std::size_t bytesStart = out.size();
    for (int k = 0; k < length; ++k)
        AppendHex(out, machine.memory[static_cast<std::uint16_t>(address + k)], 2);
    PadTo(out, bytesStart, 6);
    out += "  ";
    const std::size_t labelStart = out.size();
    symbols.AppendSymbolText(out, address, 0);
    PadTo(out, labelStart, 9);
    out += ' ';
    AppendInstructionText(out, machine, symbols, address, branches);
    return length;
}

std::uint8_t AppendInstructionText(std::string& out, const Machine& machine, const SymbolTable& symbols,
                                   std::uint16_t address, BranchTest* branches) {
    const std::uint8_t opcode = machine.memory[address];
    const AddressingMode mode = ModeOf(opcode);
    const std::uint8_t length = InstructionLength(opcode);
    const auto at = [&](int offset) { return static_cast<std::uint16_t>(address + offset); };

    const std::size_t mnemonicStart = out.size();
    out += OpcodeTable[opcode].mnemonic;
    PadTo(out, mnemonicStart, 4);
    out += ' ';

    std::optional<std::uint16_t> branchTarget;
    switch (mode) {
    case AddressingMode::Implied:
    case AddressingMode::UndefinedOneByte:
    case AddressingMode::UndefinedTwoBytes:
    case AddressingMode::UndefinedThreeBytes: break;
    case AddressingMode::Immediate:
        out += "#$";
        AppendHex(out, machine.memory[at(1)], 2);
        break;
    case AddressingMode::Relative:
        branchTarget = BranchTarget(machine, at(1), at(2));
        symbols.AppendSymbolText(out, *branchTarget, 2);
        break;
    case AddressingMode::ZeroPageRelative:
        branchTarget = BranchTarget(machine, at(2), at(3));
        symbols.AppendSymbolText(out, machine.memory[at(1)], 2);
        out += ' ';
        symbols.AppendSymbolText(out, *branchTarget, 3);
        break;
    default: {
        // The mode's format around its one "%s": "(%s),Y" and the like.
        const std::string_view format = ModeTable[static_cast<std::size_t>(mode)].format;
        const std::size_t hole = format.find("%s");
        const std::uint16_t operand = length == 2 ? machine.memory[at(1)] : Word(machine, at(1));
        out += format.substr(0, hole);
        symbols.AppendSymbolText(out, operand, length);
        out += format.substr(hole + 2);
        break;
    }
    }
    if (branchTarget && address == machine.state.PC && branches && branches->BranchTaken(*branchTarget)) {
        out += ' ';
        out += *branchTarget > address ? '\x19' : '\x18';
    }
    return length;
}

OperandAddressSet OperandAddresses(const Machine& machine) {
    const MachineState& state = machine.state;
    const std::uint8_t opcode = machine.memory[state.PC];
    const std::uint8_t byte = machine.memory[static_cast<std::uint16_t>(state.PC + 1)];
    const std::uint16_t word = Word(machine, static_cast<std::uint16_t>(state.PC + 1));
    // The indexed modes: the operand names the pointer, indexing gives the data address (within
    // page zero for the zero-page forms); the pointer's content means nothing.
    const auto indexed = [](std::uint16_t base, std::uint8_t index, std::uint16_t wrap) {
        return OperandAddressSet{base, static_cast<std::uint16_t>((base + index) & wrap), false};
    };
    // The indirect modes: the data address is the word at the pointer, plus Y for (zp),Y.
    const auto indirect = [&machine](std::uint16_t pointer, std::uint8_t index) {
        return OperandAddressSet{pointer, static_cast<std::uint16_t>(Word(machine, pointer) + index), true};
    };

    OperandAddressSet set;
    switch (ModeOf(opcode)) {
    case AddressingMode::Absolute: set.effective = word; break;
    case AddressingMode::ZeroPage:
    case AddressingMode::ZeroPageRelative: set.effective = byte; break;
    case AddressingMode::AbsoluteX: set = indexed(word, state.X, 0xFFFF); break;
    case AddressingMode::AbsoluteY: set = indexed(word, state.Y, 0xFFFF); break;
    case AddressingMode::ZeroPageX: set = indexed(byte, state.X, 0xFF); break;
    case AddressingMode::ZeroPageY: set = indexed(byte, state.Y, 0xFF); break;
    case AddressingMode::ZeroPageXIndirect:
        set = indirect(static_cast<std::uint8_t>(byte + state.X), 0);
        break;
    case AddressingMode::AbsoluteXIndirect:
        set = indirect(static_cast<std::uint16_t>(word + state.X), 0);
        break;
    case AddressingMode::ZeroPageIndirectY: set = indirect(byte, state.Y); break;
    case AddressingMode::ZeroPageIndirect: set = indirect(byte, 0); break;
    case AddressingMode::AbsoluteIndirect: set = indirect(word, 0); break;
    default: break;
    }
    // A jump's target is where PC goes, not data: a breakpoint there stops when PC arrives.
    const std::string_view mnemonic = OpcodeTable[opcode].mnemonic;
    if (mnemonic == "JMP" || mnemonic == "JSR") set.effective.reset();
    return set;
}

std::uint16_t ListingForward(const Machine& machine, std::uint16_t top) {
    return static_cast<std::uint16_t>(top + LengthAt(machine, top));
}

std::uint16_t ListingBack(const Machine& machine, std::uint16_t top) {
    for (std::uint8_t k = 1; k <= 3; ++k) {
        const std::uint8_t opcode = machine.memory[static_cast<std::uint16_t>(top - k)];
        const AddressingMode mode = ModeOf(opcode);
        const bool undefined = mode == AddressingMode::UndefinedOneByte ||
                               mode == AddressingMode::UndefinedTwoBytes ||
                               mode == AddressingMode::UndefinedThreeBytes;
        if (!undefined && InstructionLength(opcode) == k) return static_cast<std::uint16_t>(top - k);
    }
    return static_cast<std::uint16_t>(top - 1);
}

std::uint16_t PositionListing(const Machine& machine, std::uint16_t address) {
    constexpr int Open = 0;
    constexpr int Barred = -1;
    std::uint16_t top = address;
    int stepsBack = 0;
    std::array<int, 4> marks{}; // marks[k] for an instruction of length k: open, k (candidate) or barred
    while (stepsBack < 9) {
        for (int k = 3; k >= 1; --k) {
            if (marks[k] == Open && LengthAt(machine, static_cast<std::uint16_t>(top - k)) == k) marks[k] = k;
        }
        int chosen = 0;
        for (int k = 3; k >= 1 && chosen == 0; --k)
            if (marks[k] == k) chosen = k;
        marks = {};
        if (chosen != 0) {
            ++stepsBack;
            top = static_cast<std::uint16_t>(top - chosen);
            continue;
        }
        // A dead end: back to where the last step back started, and try a shorter step there.
        const int last = LengthAt(machine, top);
        top = static_cast<std::uint16_t>(top + last);
        for (int k = last; k <= 3; ++k)
            marks[static_cast<std::size_t>(k)] = Barred;
        if (--stepsBack < 0) return GiveUpTop(machine, address);
    }
    return top;
}

} // namespace corvel
