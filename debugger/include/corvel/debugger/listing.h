// The disassembly listing: one line of text per instruction, read straight from the memory image
// (never through a device handler), the addresses an instruction's operand reaches, and the moving
// of the listing window forward and back through code. Opcodes and modes come from core's one
// OpcodeTable and ModeTable.
#pragma once

#include "corvel/core/machine.h"
#include "corvel/core/opcodes.h"
#include "corvel/debugger/symbols.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvel {

// Whether the branch instruction at PC, run now, would leave PC at `target`.
class BranchTest {
public:
    virtual ~BranchTest() = default;
    virtual bool BranchTaken(std::uint16_t target) = 0;
};

// Appends the listing line of the instruction at `address` to `out` and returns its length in
// bytes: "%04X  %s  %-9s %-4s %s" of the address, its bytes, its label, its mnemonic and its
// operand, names from `symbols` in place of addresses. On the PC line a branch that `branches`
// says is taken gets an arrow byte after its operand: 0x19 (down) forward, 0x18 (up) otherwise.
std::uint8_t AppendListingLine(std::string& out, const Machine& machine, const SymbolTable& symbols,
                               std::uint16_t address, BranchTest* branches);
// The instruction part of that line alone, "%-4s %s" of its mnemonic and its operand (with the
// branch arrow), appended to `out`; returns the instruction's length in bytes.
std::uint8_t AppendInstructionText(std::string& out, const Machine& machine, const SymbolTable& symbols,
                                   std::uint16_t address, BranchTest* branches);

// The addresses the operand of the instruction at PC reaches with the current X and Y.
struct OperandAddressSet {
    std::optional<std::uint16_t> pointer;   // the address the operand names before indexing or
                                            // indirection, for the indexed and indirect modes
    std::optional<std::uint16_t> effective; // the data address; none for JMP and JSR
    bool pointerContent = false;            // the 16-bit word at the pointer means something
};
OperandAddressSet OperandAddresses(const Machine& machine);

// The length of the instruction at `address`.
inline std::uint8_t LengthAt(const Machine& machine, std::uint16_t address) {
    return InstructionLength(machine.memory[address]);
}

// The lines the listing of the debugger screen shows.
inline constexpr int ListingLineCount = 19;

// Where the listing starts after moving one instruction forward or back from `top`.
std::uint16_t ListingForward(const Machine& machine, std::uint16_t top);
std::uint16_t ListingBack(const Machine& machine, std::uint16_t top);
// The listing's start that shows `address` as the tenth of its 19 lines: the start of the ninth
// instruction before it, found by a depth-first walk back that prefers the longest instruction at
// each step. When no walk back reaches nine instructions, the start within the 40 bytes before
// `address` whose lines show it nearest the tenth line.
std::uint16_t PositionListing(const Machine& machine, std::uint16_t address);

} // namespace corvel
