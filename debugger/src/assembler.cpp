// The one-line assembler and its command (A): an instruction assembled straight into the memory
// image, and the input line offered again for the instruction after it.
#include "corvel/debugger/assembler.h"

#include "commands.h"
#include "corvel/core/opcodes.h"
#include "corvel/core/text.h"

#include <algorithm>
#include <optional>

namespace corvel {

namespace {

using enum AddressingMode;

// The opcodes of one mnemonic, by addressing mode; -1 where it has none. The undefined opcodes,
// which the listing names NOP, are left out: NOP is $EA.
std::array<int, AddressingModeCount> OpcodesOf(std::string_view mnemonic) {
    std::array<int, AddressingModeCount> opcodes;
    // Every mode starts at -1 rather than 0, because 0 is itself an opcode (BRK). The scan then
    // files each match under its mode, so one pass tells which addressing modes the mnemonic has.
    opcodes.fill(-1);
    for (int opcode = 0; opcode < 256; ++opcode) {
        const OpcodeEntry& entry = OpcodeTable[static_cast<std::size_t>(opcode)];
        if (mnemonic != entry.mnemonic) continue;
        const bool undefinedNop = entry.operation == Operation::Nop && entry.mode != Implied;
        if (undefinedNop) continue;
        // WAI and STP have the mode of the one-byte undefined opcodes: they take no operand.
        const AddressingMode mode = entry.mode == UndefinedOneByte ? Implied : entry.mode;
        opcodes[static_cast<std::size_t>(mode)] = opcode;
    }
    return opcodes;
}

// Drops spaces inside the operand as well as around it, so that "( $12 ), Y" becomes "($12),Y" and
// the suffix tests in WithOperand can match. Other white space is kept.
std::string WithoutBlanks(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (c != ' ') kept += c;
    return kept;
}

// Reads one instruction. Read fills `opcodes` and `name` before it calls the helpers that depend
// on them. Value and Offset fail by returning nothing and leaving the reason in `problem`, which
// their caller hands to Refused. The symbol table is held by reference and has to outlive the
// reader.
class InstructionReader {
public:
    InstructionReader(std::uint16_t at, const SymbolTable& table) : address(at), symbols(table) {}

    // Splits the text at its first blank into mnemonic and operand, then picks the operand's
    // reader by the modes the mnemonic has. Nothing is folded to upper case here: "A", ",X" and
    // ",Y" match as capitals only.
    AssembledInstruction Read(std::string_view text) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        const std::size_t blank = text.find(' ');
        std::string mnemonic(text.substr(0, blank));
        std::string_view operand =
            blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        while (!operand.empty() && operand.front() == ' ')
            operand.remove_prefix(1);
        if (mnemonic.empty()) return Refused("An instruction is missing");
        // The accumulator forms are looked up under the names INA and DEA. The operand is emptied
        // along with the renaming, so WithOperand goes on to the Implied form.
        if ((mnemonic == "INC" || mnemonic == "DEC") && WithoutBlanks(operand) == "A") {
            mnemonic = mnemonic == "INC" ? "INA" : "DEA";
            operand = {};
        }
        opcodes = OpcodesOf(mnemonic);
        name = mnemonic;
        if (std::ranges::all_of(opcodes, [](int opcode) { return opcode < 0; }))
            return Refused("Unknown instruction " + Excerpt(mnemonic));
        // A branch operand is a target to turn into a distance, not an address to encode, so these
        // mnemonics part from the rest here. BitBranch gets its operand with the blanks kept,
        // because it has to split two values out of it.
        if (Has(Relative)) return Branch(WithoutBlanks(operand));
        if (Has(ZeroPageRelative)) return BitBranch(operand);
        return WithOperand(WithoutBlanks(operand));
    }

private:
    bool Has(AddressingMode mode) const { return opcodes[static_cast<std::size_t>(mode)] >= 0; }

    AssembledInstruction Refused(std::string why) const {
        AssembledInstruction refused;
        refused.problem = std::move(why);
        return refused;
    }
    // Callers check Has(mode) first: the -1 of a missing mode would be cast to $FF. All three
    // bytes are filled, the operand's low byte first ($1234 gives $34, $12), and `length` tells
    // how many of them count.
    AssembledInstruction Made(AddressingMode mode, std::uint16_t operand) const {
        AssembledInstruction made;
        made.length = ModeTable[static_cast<std::size_t>(mode)].length;
        made.bytes = {static_cast<std::uint8_t>(opcodes[static_cast<std::size_t>(mode)]),
                      static_cast<std::uint8_t>(operand), static_cast<std::uint8_t>(operand >> 8)};
        return made;
    }

    std::optional<TypedValue> Value(std::string_view text) {
        if (text.empty()) {
            problem = name + " needs an operand";
            return std::nullopt;
        }
        return ReadTypedValue(text, symbols, problem);
    }

    // The offset byte of a branch from the instruction that ends at `next` to `target`.
    std::optional<std::uint8_t> Offset(std::uint16_t target, std::uint16_t next) {
        // The difference is cut to 16 bits and then read as signed, so a branch may cross the end
        // of memory: from $FFF0 to $0010 is 32 bytes on, not 65504 back.
        const int distance = static_cast<std::int16_t>(static_cast<std::uint16_t>(target - next));
        if (distance < -128 || distance > 127) {
            problem = "Branch target $" + Hex(target, 4) +
                      " is out of reach: " + std::to_string(distance < 0 ? -distance : distance) + " bytes " +
                      (distance < 0 ? "back, 128" : "on, 127") + " at most";
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(distance);
    }

    AssembledInstruction Branch(const std::string& operand) {
        const auto target = Value(operand);
        if (!target) return Refused(problem);
        // The distance counts from the end of the two-byte branch: at $0300, a target of $0310
        // gives $0310 - $0302 = $0E.
        const auto offset = Offset(target->value, static_cast<std::uint16_t>(address + 2));
        if (!offset) return Refused(problem);
        return Made(Relative, *offset);
    }

    AssembledInstruction BitBranch(std::string_view operand) {
        std::string_view rest = operand;
        const std::string_view zeroPage = TakeWord(rest);
        const std::string target = WithoutBlanks(rest);
        if (target.empty()) return Refused(name + " needs a zero-page address and a branch target");
        const auto byte = Value(zeroPage);
        if (!byte) return Refused(problem);
        // The test is on the value alone, not on `wide` as in Addressed, because there is no
        // absolute form to fall back on.
        if (byte->value > 0xFF)
            return Refused(name + " tests a zero-page address: $" + Hex(byte->value, 4) + " is none");
        const auto to = Value(target);
        if (!to) return Refused(problem);
        const auto offset = Offset(to->value, static_cast<std::uint16_t>(address + 3));
        if (!offset) return Refused(problem);
        // Packs both operand bytes in the order Made writes them: zero-page address $12 and offset
        // $FB make $FB12, stored as $12, $FB. The offset counts from the end of a three-byte
        // instruction, hence address + 3 above.
        return Made(ZeroPageRelative, static_cast<std::uint16_t>(byte->value | *offset << 8));
    }

    // The zero-page form when the value fits and the instruction has one, else the absolute form.
    AssembledInstruction Addressed(const TypedValue& value, AddressingMode zeroPage,
                                   AddressingMode absolute) {
        // A value that is not wide still takes the absolute form when the zero-page one is
        // missing: LDA with $12,Y becomes B9 12 00. The reverse is refused, since a wide value
        // does not go into a one-byte operand.
        if (Has(zeroPage) && !value.wide) return Made(zeroPage, value.value);
        if (Has(absolute)) return Made(absolute, value.value);
        if (Has(zeroPage))
            return Refused(name + " takes a zero-page address here: $" + Hex(value.value, 4) + " is none");
        return Refused(name + " has no such addressing mode");
    }

    AssembledInstruction WithOperand(const std::string& operand) {
        // An operand of exactly "A" means the accumulator here and is not looked up as a value or
        // a symbol.
        if (operand.empty() || operand == "A") {
            if (Has(Implied)) return Made(Implied, 0);
            return Refused(operand.empty() ? name + " needs an operand" : name + " has no accumulator form");
        }
        if (operand[0] == '#') {
            if (!Has(Immediate)) return Refused(name + " takes no immediate byte");
            std::string_view text = std::string_view(operand).substr(1);
            // "<" picks the low byte of the value and ">" the high one; 0 stands for neither.
            const char part = !text.empty() && (text[0] == '<' || text[0] == '>') ? text[0] : 0;
            if (part) text.remove_prefix(1);
            const auto value = Value(text);
            if (!value) return Refused(problem);
            std::uint16_t byte = value->value;
            // With $1234, "<" leaves $34 and ">" leaves $12. Either result fits a byte, so the
            // size check below can refuse only a value given without a selector.
            if (part) byte = part == '<' ? byte & 0xFF : byte >> 8;
            if (byte > 0xFF)
                return Refused("An immediate operand is a byte: $" + Hex(byte, 4) + " is larger");
            return Made(Immediate, byte);
        }
        const auto endsWith = [&operand](std::string_view tail) { return operand.ends_with(tail); };
        if (operand[0] == '(') {
            // This test has to come before the one for a plain ")", which "($12,X)" would pass
            // too, leaving "$12,X" as the value. The 4 characters taken off are "(" and ",X)". As
            // the operand starts with "(", the length cannot go below zero.
            if (endsWith(",X)"))
                return Indirect(operand.substr(1, operand.size() - 4), ZeroPageXIndirect, AbsoluteXIndirect);
            if (endsWith("),Y"))
                return Indirect(operand.substr(1, operand.size() - 4), ZeroPageIndirectY, std::nullopt);
            if (endsWith(")"))
                return Indirect(operand.substr(1, operand.size() - 2), ZeroPageIndirect, AbsoluteIndirect);
            return Refused("A closing parenthesis is missing: " + Excerpt(operand));
        }
        if (endsWith(",X") || endsWith(",Y")) {
            const bool x = operand.back() == 'X';
            const auto value = Value(std::string_view(operand).substr(0, operand.size() - 2));
            if (!value) return Refused(problem);
            return Addressed(*value, x ? ZeroPageX : ZeroPageY, x ? AbsoluteX : AbsoluteY);
        }
        const auto value = Value(operand);
        if (!value) return Refused(problem);
        return Addressed(*value, ZeroPage, Absolute);
    }

    AssembledInstruction Indirect(std::string_view inner, AddressingMode zeroPage,
                                  std::optional<AddressingMode> absolute) {
        const auto value = Value(inner);
        if (!value) return Refused(problem);
        if (!Has(zeroPage) && !(absolute && Has(*absolute)))
            return Refused(name + " has no such addressing mode");
        // Without this check a wide pointer would reach Addressed with the zero-page mode in both
        // places, and $1234 would be encoded as the single byte $34.
        if (!absolute && value->wide)
            return Refused(name + " (zp),Y takes a zero-page pointer: $" + Hex(value->value, 4) + " is none");
        // With no absolute form the zero-page mode fills both parameters; the check above has then
        // already turned wide values away.
        return Addressed(*value, zeroPage, absolute ? *absolute : zeroPage);
    }

    // Where the instruction will stand; only the branch distances depend on it.
    std::uint16_t address;
    const SymbolTable& symbols;
    std::array<int, AddressingModeCount> opcodes{};
    std::string name;
    std::string problem;
};

} // namespace

// Writes nothing to memory. Assemble tells a refusal by a length of 0 and shows `problem`.
AssembledInstruction AssembleInstruction(std::string_view text, std::uint16_t address,
                                         const SymbolTable& symbols) {
    return InstructionReader(address, symbols).Read(text);
}

DebuggerResult Assemble(CommandContext& debugger, const CommandCall& call) {
    std::string_view rest = call.line.rest;
    const std::string_view addressWord = TakeWord(rest);
    if (addressWord.empty())
        return debugger.Message("A needs an address and an instruction: A addr instruction");
    std::string problem;
    const auto address = ReadTypedValue(addressWord, debugger.engine.Symbols(), problem);
    if (!address) return debugger.Message(problem);
    // An address alone ends a run of A commands.
    if (rest.empty()) return {};
    const AssembledInstruction instruction =
        AssembleInstruction(rest, address->value, debugger.engine.Symbols());
    // Stays at the typed address unless the instruction is written, so a refused one can be typed
    // again in place.
    std::uint16_t next = address->value;
    DebuggerResult result;
    if (instruction.length == 0) {
        result = debugger.Message(instruction.problem);
    } else if (address->value + instruction.length > 0x10000u) {
        // The last byte may lie at $FFFF itself: one byte there ends at exactly $10000 and passes,
        // two bytes reach $10001 and are refused.
        result = debugger.Message("The instruction would run past $FFFF");
    } else {
        debugger.engine.WriteMemory(address->value, std::span(instruction.bytes.data(), instruction.length));
        // After an instruction that ends at $FFFF the address offered wraps round to 0000.
        next = static_cast<std::uint16_t>(next + instruction.length);
        result = Redraw(DebuggerRedraw::Screen);
    }
    // The next instruction goes after this one; after a refusal, the same address again.
    debugger.commandArea.Input() = "A " + Hex(next, 4) + " ";
    return result;
}

} // namespace corvel
