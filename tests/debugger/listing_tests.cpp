// The disassembler and the symbol table: listing lines byte for byte for every addressing mode,
// the operand addresses (and the CPU's watched run finding the same), the listing's walk back
// through code, and the symbol files of both kinds.
#include "corvel/debugger/listing.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace corvel {
namespace {

// A bare machine without host or debugger, on the heap because it holds its whole memory. Bytes
// are put in place directly, so each test sees exactly the code it wrote.
struct Memory {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    void Put(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes)
            machine->memory[address++] = byte;
    }
    // Without a branch test the line gets no arrow, whatever instruction is at PC.
    std::string Line(std::uint16_t address, const SymbolTable& symbols,
                     BranchTest* branches = nullptr) const {
        // The function appends to the text it is given, so each line starts from an empty string.
        std::string text;
        AppendListingLine(text, *machine, symbols, address, branches);
        return text;
    }
};

// Drops the reader's message. A refused file gives an empty table, so plain text passed here has
// to be in address order.
SymbolTable Symbols(std::string_view file) {
    return ReadSymbolText(file).table;
}

// Takes the flags out of the question, so the arrow depends only on the target and on which line
// is the PC line.
class AlwaysTaken final : public BranchTest {
public:
    bool BranchTaken(std::uint16_t) override { return true; }
};

TEST(Listing, EachAddressingModeFormatsAsTheListingShowsIt) {
    const SymbolTable symbols =
        Symbols("0080 PTR\n0345 FARAWAY\n1234 A_VERY_LONG_NAME\nE000 RESET\nF000 IRQ\n");
    // Undefined opcodes list as NOP but keep their own length, two bytes for 02 and three for 5C.
    // Names are cut to twelve characters. A branch counts from the next instruction: 80 43 at 0300
    // gives 0302 + 43 = 0345, which is FARAWAY, and FD in the BBR0 row gives 0203 - 3 = 0200. The
    // digits follow the instruction's length: a two-byte branch to 0014 prints $14, while the
    // three-byte BBR0 prints $0200.
    const struct {
        std::uint16_t address;
        std::vector<std::uint8_t> bytes;
        const char* line;
    } cases[] = {
        {0x0200, {0xEA}, "0200  EA                NOP  "},
        {0x0200, {0x0A}, "0200  0A                ASL  "},
        {0x0200, {0xCB}, "0200  CB                WAI  "},
        {0x0200, {0x02, 0x11}, "0200  0211              NOP  "},
        {0x0200, {0x5C, 0x11, 0x22}, "0200  5C1122            NOP  "},
        {0x0200, {0xA9, 0x41}, "0200  A941              LDA  #$41"},
        {0x0200, {0x4C, 0x00, 0xE0}, "0200  4C00E0            JMP  RESET"},
        {0x0200, {0x4C, 0x01, 0xE0}, "0200  4C01E0            JMP  $E001"},
        {0x0200, {0xA5, 0x80}, "0200  A580              LDA  PTR"},
        {0x0200, {0xA5, 0x81}, "0200  A581              LDA  $81"},
        {0x0200, {0xBD, 0x00, 0x10}, "0200  BD0010            LDA  $1000,X"},
        {0x0200, {0xB9, 0x00, 0x10}, "0200  B90010            LDA  $1000,Y"},
        {0x0200, {0xB5, 0xF0}, "0200  B5F0              LDA  $F0,X"},
        {0x0200, {0xB6, 0xF0}, "0200  B6F0              LDX  $F0,Y"},
        {0x0010, {0xD0, 0x02}, "0010  D002              BNE  $14"},
        {0x0300, {0x80, 0x43}, "0300  8043              BRA  FARAWAY"},
        {0x0200, {0x0F, 0x80, 0xFD}, "0200  0F80FD            BBR0 PTR $0200"},
        {0x0200, {0xA1, 0x80}, "0200  A180              LDA  (PTR,X)"},
        {0x0200, {0x7C, 0x00, 0xF0}, "0200  7C00F0            JMP  (IRQ,X)"},
        {0x0200, {0xB1, 0x80}, "0200  B180              LDA  (PTR),Y"},
        {0x0200, {0xB2, 0x82}, "0200  B282              LDA  ($82)"},
        {0x0200, {0x6C, 0x34, 0x12}, "0200  6C3412            JMP  (A_VERY_LONG_)"},
        {0x1234, {0x60}, "1234  60      A_VERY_LONG_ RTS  "},
    };
    for (const auto& c : cases) {
        Memory memory;
        std::uint16_t at = c.address;
        for (std::uint8_t byte : c.bytes)
            memory.machine->memory[at++] = byte;
        EXPECT_EQ(memory.Line(c.address, symbols), c.line);
    }
}

TEST(Listing, ATakenBranchOnThePcLineGetsItsArrow) {
    Memory memory;
    // Offset FE is -2, back to the branch's own address 1000. The second branch goes to 1004 + 2 =
    // 1006. A target equal to the branch's address counts as upward, so only a later one gets the
    // down arrow.
    memory.Put(0x1000, {0xD0, 0xFE, 0xD0, 0x02});
    AlwaysTaken taken;
    const SymbolTable none;
    memory.machine->state.PC = 0x1000;
    EXPECT_EQ(memory.Line(0x1000, none, &taken), "1000  D0FE              BNE  $1000 \x18")
        << "to itself: up";
    memory.machine->state.PC = 0x1002;
    EXPECT_EQ(memory.Line(0x1002, none, &taken), "1002  D002              BNE  $1006 \x19");
    EXPECT_EQ(memory.Line(0x1000, none, &taken), "1000  D0FE              BNE  $1000") << "not the PC line";
}

TEST(Listing, OperandAddressesOfTheInstructionAtPc) {
    // The content flag is true where the pointer is a place in memory that holds an address, and
    // false where it is merely the base an index is added to. Sums wrap within their space: F0 +
    // 20 is 10 in the zero page, and FFF0 + 20 is 0010 in the full range. Jumps through memory
    // have a pointer but no effective address; JSR, immediates and branches have neither.
    const struct {
        std::vector<std::uint8_t> bytes; // at 0x0300
        std::uint8_t x, y;
        std::optional<std::uint16_t> pointer, effective;
        bool content;
    } cases[] = {
        {{0xB1, 0x80}, 0, 0x20, 0x0080, 0x0010, true},                 // LDA ($80),Y with 0xFFF0 at $80
        {{0xB5, 0xF0}, 0x20, 0, 0x00F0, 0x0010, false},                // LDA $F0,X: zero page wraps
        {{0xBD, 0xF0, 0xFF}, 0x20, 0, 0xFFF0, 0x0010, false},          // LDA $FFF0,X
        {{0xA1, 0xF0}, 0x90, 0, 0x0080, 0xFFF0, true},                 // LDA ($F0,X)
        {{0x8D, 0x10, 0xA0}, 0, 0, std::nullopt, 0xA010, false},       // STA $A010
        {{0x0F, 0x44, 0x00}, 0, 0, std::nullopt, 0x0044, false},       // BBR0 $44
        {{0x6C, 0x80, 0x00}, 0, 0, 0x0080, std::nullopt, true},        // JMP ($0080)
        {{0x7C, 0x80, 0x00}, 2, 0, 0x0082, std::nullopt, true},        // JMP ($0080,X)
        {{0x20, 0x00, 0x02}, 0, 0, std::nullopt, std::nullopt, false}, // JSR
        {{0xA9, 0x44}, 0, 0, std::nullopt, std::nullopt, false},       // immediate
        {{0xD0, 0x44}, 0, 0, std::nullopt, std::nullopt, false},       // branch
    };
    for (const auto& c : cases) {
        Memory memory;
        // The low byte comes first, so the pointer at 0080 is FFF0. The (F0,X) row reaches the
        // same pointer, since F0 + 90 wraps to 80.
        memory.Put(0x0080, {0xF0, 0xFF});
        std::uint16_t at = 0x0300;
        for (std::uint8_t byte : c.bytes)
            memory.machine->memory[at++] = byte;
        memory.machine->state.PC = 0x0300;
        memory.machine->state.X = c.x;
        memory.machine->state.Y = c.y;
        const OperandAddressSet set = OperandAddresses(*memory.machine);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.bytes[0]));
        EXPECT_EQ(set.pointer, c.pointer);
        EXPECT_EQ(set.effective, c.effective);
        // The flag means something only when there is a pointer, so rows without one do not test
        // it.
        if (set.pointer) {
            EXPECT_EQ(set.pointerContent, c.content);
        }
    }
}

// The debugger's data breakpoints are looked up by the CPU itself in a G run: for every opcode, with
// memory, registers and PC at random (near the ends of the address space and of page zero too),
// an address marked as data stops the watched run before the instruction exactly when it is one of
// the operand addresses the breakpoint test finds, and the stop changes nothing.
TEST(Listing, TheCpusWatchedRunFindsTheOperandAddressesTheBreakpointTestFinds) {
    std::mt19937 random(19);
    const auto byte = [&random] { return static_cast<std::uint8_t>(random()); };
    Memory memory;
    Machine& machine = *memory.machine;
    int stops = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        for (int trial = 0; trial < 8; ++trial) {
            for (std::uint8_t& cell : machine.memory)
                cell = byte();
            machine.state = MachineState{};
            machine.state.X = byte();
            machine.state.Y = byte();
            machine.state.P = byte();
            const std::uint16_t places[] = {0xFFFD, 0xFFFE, 0xFFFF, 0x00FE};
            machine.state.PC = trial < 4 ? places[trial] : static_cast<std::uint16_t>(random());
            machine.memory[machine.state.PC] = static_cast<std::uint8_t>(opcode);
            if (trial % 3 == 1) machine.memory[static_cast<std::uint16_t>(machine.state.PC + 1)] = 0xFF;
            const OperandAddressSet set = OperandAddresses(machine);
            std::vector<std::uint16_t> candidates = {static_cast<std::uint16_t>(random()), machine.state.PC};
            for (const auto& address : {set.pointer, set.effective}) {
                if (!address) continue;
                for (const int near : {-1, 0, 1})
                    candidates.push_back(static_cast<std::uint16_t>(*address + near));
            }
            const auto before = machine.memory;
            const MachineState registers = machine.state;
            for (const std::uint16_t candidate : candidates) {
                SCOPED_TRACE(testing::Message()
                             << std::hex << "opcode " << opcode << " at " << registers.PC << ", X "
                             << int{registers.X} << ", Y " << int{registers.Y} << ", marked " << candidate);
                const bool operand = set.pointer == candidate || set.effective == candidate;
                machine.memory = before;
                machine.state = registers;
                machine.stops.Clear();
                machine.stops.Mark(candidate, 1, StopTable::Data);
                const RunOutcome run = machine.RunWatched(UINT64_MAX, 1, WatchedRun::Guarded);
                ASSERT_EQ(run.stop == RunStop::Watched, operand);
                if (!operand) continue;
                ++stops;
                EXPECT_EQ(run.instructions, 0u);
                EXPECT_EQ(machine.state.PC, registers.PC);
                EXPECT_TRUE(machine.memory == before);
            }
        }
    }
    EXPECT_GT(stops, 1500);
}

TEST(ListingMovement, PositionListingPutsTheAddressOnTheTenthLineOrAsNearAsTheCodeBeforeAllows) {
    const struct {
        const char* what;
        std::uint8_t fill;                          // 0x0200-0x02FF
        std::initializer_list<std::uint8_t> before; // the bytes just before 0x0300
        std::uint16_t top;
    } cases[] = {
        {"zeros: BRK, one byte each", 0x00, {}, 0x0300 - 9},
        // The longest step back at 0x0300 (LDA abs at 0x02FD) and the next longest (LDA # at
        // 0x02FE, then LDA abs at 0x02FB) both run into bytes that no instruction ends at; the
        // walk backtracks to the one-byte NOP at 0x02FF and finds its way from there.
        {"backtracking", 0xEA, {0xA9, 0xAD, 0xAD, 0xAD, 0xA9, 0xEA}, 0x02F4},
        // No byte before the address ends an instruction of its length: the walk gives up, and no
        // listing start but the address itself shows it (40 bytes back, 19 lines end at 0x02F9).
        {"nothing ends at it", 0x00, {0xA9, 0xAD, 0xAD}, 0x0300},
        // Only two instructions lead up to it (NOP at 0x02FD, LDA # at 0x02FE): it is the third line.
        {"data, then two instructions", 0xAD, {0xA9, 0xEA, 0xAD, 0xEA, 0xA9, 0xA9}, 0x02FD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Memory memory;
        std::fill(memory.machine->memory.begin() + 0x0200, memory.machine->memory.begin() + 0x0300, c.fill);
        memory.Put(static_cast<std::uint16_t>(0x0300 - c.before.size()), c.before);
        const std::uint16_t top = PositionListing(*memory.machine, 0x0300);
        EXPECT_EQ(top, c.top);
        std::uint16_t line = top;
        for (int row = 0; row < ListingLineCount && line != 0x0300; ++row)
            line = ListingForward(*memory.machine, line);
        EXPECT_EQ(line, 0x0300) << "the address is on the listing";
    }
}

TEST(ListingMovement, BackAndPagesWrapBelowZero) {
    Memory memory;
    memory.Put(0xFFFE, {0xA9, 0x01}); // LDA #$01 ends at 0xFFFF
    EXPECT_EQ(ListingBack(*memory.machine, 0x0000), 0xFFFE);
    memory.machine->memory[0xFFFF] = 0x03; // undefined: never taken as an instruction end
    memory.machine->memory[0xFFFE] = 0x03;
    memory.machine->memory[0xFFFD] = 0x03;
    EXPECT_EQ(ListingBack(*memory.machine, 0x0000), 0xFFFF) << "no instruction fits: one byte back";
    std::uint16_t top = 0x0005;
    // Five one-byte BRKs lead from 0005 to 0000. After the wrap, the undefined bytes are passed
    // one at a time and the zeros below them are BRKs again, so the 19 steps end at FFF2.
    for (int line = 0; line < 19; ++line)
        top = ListingBack(*memory.machine, top);
    EXPECT_GE(top, 0xFF00);
}

TEST(SymbolFile, RecordsOrderZerosAndLongNames) {
    const struct {
        const char* text;
        std::vector<std::pair<std::uint16_t, std::string>> symbols;
        bool refused;
    } cases[] = {
        {"E000 RESET\nF000 IRQ\n", {{0xE000, "RESET"}, {0xF000, "IRQ"}}, false},
        {"E000 A\nD000 B\n", {}, true},
        {"E000 A\n0 ZERO\nE800 B\n", {{0xE000, "A"}, {0xE800, "B"}}, false},
        {"0x1000 SIXTEEN_CHARS_XX trailing words\n", {{0x1000, "SIXTEEN_CHAR"}}, false},
        {"1000\nNEXTLINE\n; a comment\n2000 TWO\n", {{0x1000, "NEXTLINE"}, {0x2000, "TWO"}}, false},
        {"1000 A\n1000 B\n", {{0x1000, "A"}, {0x1000, "B"}}, false},
        // A cc65 label file: any order, a label twice.
        {"al 00F000 .irq\nal 00E000 .reset\nal 00F000 .irq\nal 00E000 .start\nal 000000 .zp\n",
         {{0xE000, "reset"}, {0xE000, "start"}, {0xF000, "irq"}},
         false},
        // Many names for an address, in the file's order, a repeat far from its first dropped, the
        // same name at another address kept; 0xFFFF, the last address, sorts last.
        {"al 00E000 .b\nal 00FFFF .end\nal 00E000 .a\nal 00E001 .b\nal 00E000 .c\nal 00E000 .b\n"
         "al 00E000 .a\n",
         {{0xE000, "b"}, {0xE000, "a"}, {0xE000, "c"}, {0xE001, "b"}, {0xFFFF, "end"}},
         false},
        // The linker's own names give way to the program's; a name merely starting "__" stays.
        {"al 000400 .__MAIN_START__\nal 000400 .start\nal 000410 .__hidden\nal 009C00 .__MAIN_SIZE__\n",
         {{0x0400, "start"}, {0x0410, "__hidden"}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SymbolFileResult result = ReadSymbolText(c.text);
        EXPECT_EQ(result.message.has_value(), c.refused);
        if (c.refused) {
            EXPECT_EQ(*result.message, SymbolsNotSortedMessage);
        }
        std::vector<std::pair<std::uint16_t, std::string>> read;
        for (const Symbol& symbol : result.table.Entries())
            read.emplace_back(symbol.address, symbol.name);
        EXPECT_EQ(read, c.symbols);
    }
    EXPECT_EQ(SymbolFilePath("/opt/corvel/corvel.rom"), "/opt/corvel/corvel.sym");
    EXPECT_EQ(SymbolFilePath("/opt/my.roms/firmware"), "/opt/my.roms/firmware.sym");
}

TEST(SymbolFile, AProgramsLabelsMergeIntoTheFirmwaresInAddressOrder) {
    SymbolTable table = Symbols("0080 PTR\nE000 RESET\nF000 IRQ\n");
    // The labels arrive out of order and still have to end up sorted, because lookups by address
    // bisect the table. At equal addresses the existing name stays first, and PTR and ptr count as
    // different names, so both are kept.
    table.Merge(Symbols("al 000400 .start\nal 00E000 .entry\nal 000080 .ptr\n"));
    std::vector<std::pair<std::uint16_t, std::string>> merged;
    for (const Symbol& symbol : table.Entries())
        merged.emplace_back(symbol.address, symbol.name);
    EXPECT_EQ(merged, (std::vector<std::pair<std::uint16_t, std::string>>{{0x0080, "PTR"},
                                                                          {0x0080, "ptr"},
                                                                          {0x0400, "start"},
                                                                          {0xE000, "RESET"},
                                                                          {0xE000, "entry"},
                                                                          {0xF000, "IRQ"}}));
    EXPECT_EQ(table.SymbolText(0x0400, 3), "start") << "found by the listing's bisection";
    EXPECT_EQ(table.FindSymbolValue("entry"), 0xE000);
}

TEST(SymbolFile, LookupsByNameAndByAddress) {
    const SymbolTable table = Symbols("1000 Start\n2000 LOOP\n3000 START\n");
    // Start and START are the same name for this search, so the answer is 3000, not 1000. A
    // missing name gives 0, which callers therefore cannot tell from a symbol at address 0.
    EXPECT_EQ(table.FindSymbolValue("start"), 0x3000) << "the later of two wins, in any letter case";
    EXPECT_EQ(table.FindSymbolValue("LOOP"), 0x2000);
    EXPECT_EQ(table.FindSymbolValue("NONE"), 0);
    EXPECT_EQ(table.SymbolText(0x2000, 3), "LOOP");
    // With no symbol at the address, the second argument sets the least number of digits: two for
    // 2, four for 3. A larger value is not cut, so 345 shows all its digits even with 2, and 0
    // gives no text.
    EXPECT_EQ(table.SymbolText(0x0345, 2), "$345");
    EXPECT_EQ(table.SymbolText(0x0005, 2), "$05");
    EXPECT_EQ(table.SymbolText(0x0005, 3), "$0005");
    EXPECT_EQ(table.SymbolText(0x0005, 0), "");

    // The bisection finds every entry of a large table and nothing between them.
    std::mt19937 random(7);
    std::vector<Symbol> entries;
    // The gaps run from 1 to 40, so some entries are direct neighbours. The counter is 32 bits
    // wide because a sixteen-bit one would wrap and never reach the end of the loop. The fixed
    // seed gives the same table on each run.
    for (std::uint32_t address = 1; address < 0x10000;
         address += 1 + static_cast<std::uint32_t>(random() % 40))
        entries.push_back({static_cast<std::uint16_t>(address), std::to_string(address)});
    const SymbolTable big(entries);
    for (const Symbol& symbol : entries) {
        // Asserted, because the next line dereferences the result.
        ASSERT_NE(big.At(symbol.address), nullptr) << symbol.address;
        EXPECT_EQ(big.At(symbol.address)->name, symbol.name);
        // The address after an entry may itself be an entry, so a plain search of the list decides
        // whether the lookup should find nothing. An entry at FFFF would wrap to 0000 in the
        // lookup, where the table has none either.
        ASSERT_EQ(big.At(static_cast<std::uint16_t>(symbol.address + 1)) == nullptr,
                  std::none_of(entries.begin(), entries.end(),
                               [&](const Symbol& s) { return s.address == symbol.address + 1; }));
    }
}

} // namespace
} // namespace corvel
