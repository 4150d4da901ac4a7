// The debugger's commands beyond the original table, on a real computer and the program folder's
// real files: the text view of long results and its keys, the help (?), the memory search (MS)
// and compare (CM), the assembler (A) over every opcode the listing writes; and the walk over
// every prefix of every original name, which must still choose what it chose before these commands
// came. LL and SM, with the program folder's files, are tested with the shell.
#include "corvel/core/text.h"
#include "corvel/debugger/assembler.h"
#include "corvel/debugger/debugger.h"
#include "corvel/test/fake_host.h"
#include "corvel/test/raster_surface.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace corvel {
namespace {

// The program folder holds no file, and takes none.
class NoFolder final : public DebuggerFiles {
public:
    bool WriteWhole(const std::string&, std::string_view) override { return false; }
    FileHandle Create(const std::string&) override { return {}; }
};

// The members are built in the order they are declared, and each may use those above it: the
// computer takes the host's interfaces, machine refers into the computer, and the debugger takes
// the computer and the folder. Moving one above what it uses breaks the rig.
struct Rig {
    Rig() {
        machine.state.PC = 0x0300;
        debugger.Enter();
    }
    DebuggerResult Run(std::string_view line) { return debugger.Submit(line); }
    const std::string& Line(std::size_t index) const { return debugger.Commands().Line(index); }
    const TextView& View() const { return debugger.LongResult(); }
    // Writes into the memory array itself, without a command. The 16-bit address goes on at $0000
    // after $FFFF. A string literal passed here ends at its first zero byte, so it cannot put a
    // zero.
    void Put(std::uint16_t address, std::string_view bytes) {
        for (char byte : bytes)
            machine.memory[address++] = static_cast<std::uint8_t>(byte);
    }

    test::FakeHost host;
    std::unique_ptr<Computer> computer = std::make_unique<Computer>(host.Interfaces());
    Machine& machine = computer->machine;
    NoFolder files;
    Debugger debugger{*computer, files};
};

// ---- The command words ----------------------------------------------------------------------

// The 39 names of the original table.
const char* const OriginalNames[] = {"B",  "BC", "BD", "BE", "D",   "DF", "EM", "FM", "G",  "I",
                                     "K",  "L",  "MS", "O",  "PRO", "R",  "RB", "RC", "RD", "RI",
                                     "RN", "RR", "RV", "RZ", "SB",  "SC", "SD", "SI", "SN", "SR",
                                     "SV", "SZ", "T",  "TC", "TF",  "VO", "W",  "WC", "ZAP"};

// What every prefix of those names chose before the commands beyond the table came: a name, "?"
// for "Ambiguous command", "!" for "Illegal command". Taken from the table as it was.
const std::map<std::string, std::string> ChosenBefore = {
    {"B", "B"},   {"BC", "BC"}, {"BD", "BD"}, {"BE", "BE"}, {"D", "D"},    {"DF", "DF"},   {"E", "EM"},
    {"EM", "EM"}, {"F", "FM"},  {"FM", "FM"}, {"G", "G"},   {"I", "I"},    {"K", "K"},     {"L", "L"},
    {"M", "!"},   {"MS", "!"},  {"O", "O"},   {"P", "PRO"}, {"PR", "PRO"}, {"PRO", "PRO"}, {"R", "R"},
    {"RB", "RB"}, {"RC", "RC"}, {"RD", "RD"}, {"RI", "RI"}, {"RN", "RN"},  {"RR", "RR"},   {"RV", "RV"},
    {"RZ", "RZ"}, {"S", "?"},   {"SB", "SB"}, {"SC", "SC"}, {"SD", "SD"},  {"SI", "SI"},   {"SN", "SN"},
    {"SR", "SR"}, {"SV", "SV"}, {"SZ", "SZ"}, {"T", "T"},   {"TC", "TC"},  {"TF", "TF"},   {"V", "VO"},
    {"VO", "VO"}, {"W", "W"},   {"WC", "WC"}, {"Z", "ZAP"}, {"ZA", "ZAP"}, {"ZAP", "ZAP"},
};

// The row is read last, once the two outcomes that choose no command are ruled out. The marks ?
// and ! are those of ChosenBefore, so the two compare directly; "?" is also the help command's own
// name.
std::string Chosen(std::string_view word) {
    const MatchResult match = MatchCommand(word);
    if (match.match == CommandMatch::Ambiguous) return "?";
    if (match.match == CommandMatch::Illegal) return "!";
    return std::string(match.row->name);
}

TEST(CommandWords, EveryPrefixOfAnOriginalNameChoosesWhatItChoseBeforeButMNowSearches) {
    int prefixes = 0;
    for (const std::string name : OriginalNames) {
        for (std::size_t length = 1; length <= name.size(); ++length) {
            const std::string prefix = name.substr(0, length);
            SCOPED_TRACE(prefix);
            const auto before = ChosenBefore.find(prefix);
            ASSERT_NE(before, ChosenBefore.end()) << "the table of what was chosen lacks it";
            // MS had no command: M and MS were illegal, and now search memory.
            const std::string expected = prefix == "M" || prefix == "MS" ? "MS" : before->second;
            EXPECT_EQ(Chosen(prefix), expected);
            ++prefixes;
        }
    }
    // Ten names of one letter, 27 of two and two of three give 10 + 54 + 6 = 70. B alone is
    // counted four times, for B, BC, BD and BE. The count shows that the loops really walked the
    // whole list.
    EXPECT_EQ(prefixes, 70) << "each name's prefixes, those the names share counted again";
}

TEST(CommandWords, WordsThatWereIllegalNowChooseTheNewCommands) {
    const std::pair<const char*, const char*> cases[] = {
        {"?", "?"},   {"A", "A"},  {"C", "?"},   {"CM", "CM"}, {"CY", "CY"}, {"H", "H"},
        {"LL", "LL"}, {"M", "MS"}, {"MS", "MS"}, {"N", "N"},   {"SM", "SM"}, {"U", "U"},
    };
    for (const auto& [word, chosen] : cases) {
        SCOPED_TRACE(word);
        // Of these words the map holds M and MS alone; the others begin no original name, and at()
        // would throw for them.
        if (ChosenBefore.contains(word)) {
            EXPECT_EQ(ChosenBefore.at(word), "!") << "it was illegal";
        }
        EXPECT_EQ(Chosen(word), chosen);
    }
    EXPECT_EQ(Chosen("S"), "?") << "SM joins the S names: S stays ambiguous";
    EXPECT_EQ(Chosen("L"), "L") << "the exact name wins over LL";
    EXPECT_EQ(Chosen("LLL"), "!");
}

TEST(CommandWords, EveryRowHasItsSyntaxAndHelp) {
    for (const CommandRow& row : CommandTable()) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(row.handler, nullptr);
        EXPECT_TRUE(row.syntax.starts_with(row.name)) << row.syntax;
        EXPECT_GE(row.help.size(), 10u);
    }
}

// ---- The text view and the help ---------------------------------------------------------------

TEST(TextView, APageOfTwentyFourRowsOrTwentyThreeAboveTheStatusRow) {
    TextView view;
    std::vector<std::string> lines;
    for (int k = 1; k <= 24; ++k)
        lines.push_back("line " + std::to_string(k));
    view.Open(lines);
    EXPECT_EQ(view.PageLines(), 24u);
    EXPECT_FALSE(view.PageDown()) << "it fits";
    EXPECT_EQ(TextViewPageText(view).substr(TextViewPageText(view).rfind("line")), "line 24\n");

    lines.push_back("line 25");
    lines.push_back(std::string(100, 'x'));
    view.Open(lines);
    EXPECT_EQ(view.PageLines(), 23u);
    EXPECT_EQ(view.Serial(), 2u);
    EXPECT_NE(TextViewPageText(view).find("line 23\n Lines 1-23 of 26"), std::string::npos)
        << TextViewPageText(view);
    ASSERT_TRUE(view.PageDown());
    EXPECT_EQ(view.Top(), 23u);
    const std::string last = TextViewPageText(view);
    EXPECT_EQ(last.substr(0, 8), "line 24\n");
    EXPECT_NE(last.find(std::string(80, 'x') + "\n\n"), std::string::npos) << "cut to 80 columns";
    EXPECT_NE(last.find(" Lines 24-26 of 26"), std::string::npos);
    EXPECT_FALSE(view.PageDown());
    EXPECT_TRUE(view.PageUp());
    EXPECT_EQ(view.Top(), 0u);
    EXPECT_FALSE(view.PageUp());
    EXPECT_EQ(TextViewDump(view).substr(0, 20), "--- view ---\nline 1\n");
    EXPECT_TRUE(TextViewDump(view).ends_with(std::string(100, 'x') + "\n--- end ---\n")) << "whole lines";
}

TEST(TextView, DrawnOverTheWholeScreenAreaWithItsStatusRow) {
    TextView view;
    view.Open(std::vector<std::string>(30, "row"));
    test::RasterSurface surface(ScreenAreaWidth, ScreenDrawTop + ScreenAreaHeight);
    DrawTextView(surface, view);
    EXPECT_EQ(surface.image.At(0, ScreenDrawTop), (Rgb{0, 0, 128}));
    // The status row is 16 pixels high, so 17 up from the bottom is the last pixel row above it,
    // and 1 up lies within it. The right edge is sampled in both, which shows that the fills reach
    // the full width.
    EXPECT_EQ(surface.image.At(ScreenAreaWidth - 1, ScreenDrawTop + ScreenAreaHeight - 17), (Rgb{0, 0, 128}));
    EXPECT_EQ(surface.image.At(ScreenAreaWidth - 1, ScreenDrawTop + ScreenAreaHeight - 1), color::Teal)
        << "the status row";
    EXPECT_EQ(surface.image.At(0, ScreenDrawTop - 1), (Rgb{1, 2, 3})) << "nothing above the screen area";
    // The 23 text rows and the status row make 24 texts. The status row is the last of them, 23 *
    // 16 = 368 pixels below the top of the screen area.
    ASSERT_EQ(surface.texts.size(), 24u);
    EXPECT_EQ(surface.texts[0].top, ScreenDrawTop);
    EXPECT_EQ(surface.texts[0].colour, color::LightGrey);
    EXPECT_EQ(surface.texts[23].top, ScreenDrawTop + 23 * 16);
    EXPECT_EQ(surface.texts[23].text.substr(0, 19), " Lines 1-23 of 30  ");
}

TEST(TextView, TheHelpStaysUntilAKeyOtherThanPageUpAndPageDownAsTheTerminalOfVoDoes) {
    Rig rig;
    EXPECT_EQ(rig.Run("?").redraw, DebuggerRedraw::TextView);
    ASSERT_TRUE(rig.View().Shown());
    EXPECT_EQ(rig.Line(1), "?") << "the command stands in the command area";
    const std::vector<std::string>& lines = rig.View().Lines();
    ASSERT_GT(lines.size(), 24u);
    // Every command's syntax begins a line, its help in the column after it.
    for (const CommandRow& row : CommandTable()) {
        // The blank after the syntax keeps a short syntax from matching the line of a longer one
        // that begins with it. A syntax alone on its line has no blank after it and must match
        // whole.
        const auto found = std::ranges::find_if(lines, [&](const std::string& line) {
            return line.starts_with(std::string(row.syntax) + " ") || line == row.syntax;
        });
        ASSERT_NE(found, lines.end()) << row.name;
        // The help column begins at character 30. A syntax that leaves no room for it stands
        // alone, and its help begins on the next line. Long help wraps, so the piece found is
        // checked as the beginning of row.help and not as all of it.
        const std::string help = found->size() > 30 ? found->substr(30) : std::next(found)->substr(30);
        EXPECT_TRUE(std::string(row.help).starts_with(help)) << row.name << ": " << *found;
    }
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 80u) << line;

    EXPECT_EQ(rig.debugger.KeyDown(vk::Next).redraw, DebuggerRedraw::TextView);
    EXPECT_EQ(rig.View().Top(), 23u);
    EXPECT_EQ(rig.debugger.KeyDown(vk::Prior).redraw, DebuggerRedraw::TextView);
    EXPECT_EQ(rig.debugger.KeyDown(vk::Prior).redraw, DebuggerRedraw::Nothing) << "at the top already";
    EXPECT_TRUE(rig.View().Shown());

    // Another key brings the debugger screen back, and is no more than that; its character is typed.
    EXPECT_EQ(rig.debugger.KeyDown('A').redraw, DebuggerRedraw::ScreenAndPanels);
    EXPECT_FALSE(rig.View().Shown());
    EXPECT_EQ(rig.debugger.KeyDown(vk::Next).redraw, DebuggerRedraw::Screen) << "the listing moves again";
    // Pressing a key and typing its character arrive as two calls: KeyDown closed the view above,
    // and this one puts the letter into the input line, in upper case.
    rig.debugger.CharTyped('a');
    EXPECT_EQ(rig.Line(0), "A");

    // Esc leaves the debugger from the view, as it does from the terminal's.
    rig.Run("?");
    EXPECT_EQ(rig.debugger.KeyDown(vk::Escape).request, DebuggerRequest::Leave);
    rig.debugger.Enter();
    EXPECT_FALSE(rig.View().Shown()) << "the debugger screen on entry";
}

TEST(TextView, ACommandOrTheScreenDrawnAgainClosesIt) {
    Rig rig;
    rig.Run("?");
    rig.Run("I 0");
    EXPECT_FALSE(rig.View().Shown()) << "a script's next line comes as a command";
    rig.Run("?");
    rig.Run("ZAP");
    EXPECT_FALSE(rig.View().Shown());
    EXPECT_EQ(rig.debugger.ShowLongResult({"one", "two"}).redraw, DebuggerRedraw::TextView);
    EXPECT_EQ(rig.View().Lines(), (std::vector<std::string>{"one", "two"}));
    rig.debugger.MachineChanged();
    EXPECT_FALSE(rig.View().Shown());
}

// ---- MS and CM --------------------------------------------------------------------------------

TEST(SearchMemory, BytesAndTextAreFoundInTheImageWithTheNearestSymbol) {
    Rig rig;
    // Of the places found below, $2003 is shown as message+$3, but $2100, which is $100 past
    // message, and $A010, $6010 past far, get no name. A symbol thus names an address only within
    // a limited distance.
    rig.debugger.AddSymbols(SymbolTable({{0x2000, "message"}, {0x4000, "far"}}));
    rig.Put(0x2003, "Hello, World");
    rig.Put(0x2100, "HELLO");
    rig.Put(0x3000, "\xA9\x41\x8D");
    // The device page's image, never a device register.
    rig.Put(0xA010, "hello");
    EXPECT_EQ(rig.Run("MS 0 \"hello\"").redraw, DebuggerRedraw::TextView);
    // The letters' case does not count in a quoted text, so Hello, HELLO and hello are all found.
    // A row shows eight bytes from the place found, with a dot for a byte that does not print: the
    // three zeros after HELLO give three dots.
    EXPECT_EQ(rig.View().Lines(),
              (std::vector<std::string>{"MS 0 \"HELLO\": found 3 times in 0000-FFFF", "",
                                        "2003  message+$3       48 65 6C 6C 6F 2C 20 57  Hello, W",
                                        "2100                   48 45 4C 4C 4F 00 00 00  HELLO...",
                                        "A010                   68 65 6C 6C 6F 00 00 00  hello..."}));
    rig.debugger.KeyDown(vk::Return);

    rig.Run("M 2000L8 48,65 6C");
    ASSERT_TRUE(rig.View().Shown()) << rig.Line(1);
    EXPECT_EQ(rig.View().Lines()[0], "MS 2000L8 48,65 6C: found 1 time in 2000-2007");
    // The bytes 65 6C 6C 6F stand at 2004 to 2007, but L3 ends the range at 2006, so the fourth
    // falls outside and nothing is found.
    rig.Run("MS 2004L3 65 6C 6C 6F");
    EXPECT_EQ(rig.Line(1), " !* Not found in 2004-2006") << "the whole pattern lies in the range";
    rig.Run("MS MESSAGE+1000L3 A9 41");
    EXPECT_EQ(rig.View().Lines()[2].substr(0, 6), "3000  ");
    rig.Put(0xFFFF, "\xA9");
    // Four bytes from FFFE are FFFE, FFFF, 0000 and 0001, so the last address is smaller than the
    // first. A loop that ran while the address is at most the last would end before it began.
    rig.Run("MS FFFEL4 A9");
    EXPECT_EQ(rig.View().Lines()[0], "MS FFFEL4 A9: found 1 time in FFFE-0001") << "a range wraps";
}

TEST(SearchMemory, ManyPlacesListTheFirstAndCountAll) {
    Rig rig;
    rig.Put(0x1234, "\x01\x02");
    // Memory is zero but for the two bytes put above, so 65536 - 2 = 65534 places match. The list
    // stops at 4096 while the count goes on; the heading and the blank line make it 4098 lines.
    // Without a length, the range runs from 0 to FFFF.
    rig.Run("MS 0 0");
    ASSERT_TRUE(rig.View().Shown());
    EXPECT_EQ(rig.View().Lines()[0],
              "MS 0 0: found " + std::to_string(0x10000 - 2) + " times in 0000-FFFF, the first 4096 listed");
    EXPECT_EQ(rig.View().Lines().size(), 4096u + 2);
}

TEST(SearchAndCompare, ErrorsNameTheProblem) {
    // Numbers are hexadecimal without a mark: 100 is 256, too large for a byte, and L10 covers 16
    // bytes, 1000 to 100F. Long typed text is quoted as its first 21 characters and three dots.
    // The row about no differences is not an error, but its result is a message of one line as
    // well and opens no view.
    const std::pair<const char*, const char*> cases[] = {
        {"MS", "MS needs a range: MS addr[Llength] bytes... or \"text\""},
        {"MS 1000", "MS needs bytes or \"text\" to look for after the range"},
        {"MS 1000 \"\"", "MS needs bytes or \"text\" to look for after the range"},
        {"MS 1000 \"AB\" C", "Nothing may follow the text's closing quote"},
        {"MS 1000 41 100", "Not a byte: 100"},
        {"MS 1000 41 NOWHERE", "Unknown symbol NOWHERE"},
        {"MS 1000L0 41", "A length of 0 holds nothing"},
        {"MS 1000L12345 41", "A length is at most FFFF: 12345"},
        {"MS $12345 41", "Not a number of up to four hexadecimal digits: $12345"},
        {"MS 1000+ 41", "A value is missing after +"},
        {"CM 1000", "CM needs a range and a second address: CM addr[Llength] addr2"},
        {"CM 1000L10 2000 3000", "CM takes a range and one address; left over: 3000"},
        {"CM 1000L10 $G", "Not a number of up to four hexadecimal digits: $G"},
        {"CM 1000L10 2000", "No differences: 1000-100F and 2000-200F hold the same bytes"},
        // Typed text is quoted short, so that a message keeps to its line.
        {"MS 1000 THE_NAME_OF_NO_SYMBOL_AT_ALL", "Unknown symbol THE_NAME_OF_NO_SYMBOL..."},
        {"CM 1000L10 2000 3000 4000 5000 6000 7000 8000 9000 A000 B000 C000",
         "CM takes a range and one address; left over: 3000 4000 5000 6000 7..."},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        Rig rig;
        rig.Run(line);
        EXPECT_FALSE(rig.View().Shown());
        EXPECT_EQ(rig.Line(1), std::string(" !* ") + message);
        EXPECT_EQ(rig.Line(2), line);
    }
}

TEST(CompareMemory, ListsEachByteThatDiffers) {
    Rig rig;
    rig.debugger.AddSymbols(SymbolTable({{0x1000, "table"}}));
    rig.Put(0x1000, "ABCDEFGH");
    // Differs from the first text at offset 2, C ($43) against X ($58), and at offset 7, H ($48)
    // against Z ($5A). The names listed belong to the first range.
    rig.Put(0x2000, "ABXDEFGZ");
    rig.Put(0xA000, "ABCDEFGH"); // the image under the device page
    // After the blank, L8 is taken as the second address, and so 2000 is left over.
    rig.Run("CM TABLE L8 2000");
    EXPECT_EQ(rig.Line(1), " !* CM takes a range and one address; left over: 2000")
        << "the length follows the address at once";
    rig.Run("CM TABLEL8 2000");
    EXPECT_EQ(rig.View().Lines(),
              (std::vector<std::string>{"CM 1000-1007 and 2000-2007: 2 bytes differ", "",
                                        "1002: 43   2002: 58   table+$2", "1007: 48   2007: 5A   table+$7"}));
    rig.Run("CM 1000L8 A000");
    EXPECT_EQ(rig.Line(1), " !* No differences: 1000-1007 and A000-A007 hold the same bytes");
}

// ---- A ----------------------------------------------------------------------------------------

// Assembles, at 1000, the listing's text of each of the 256 opcodes with operand bytes that vary
// with it, and gets the bytes back. The undefined opcodes the listing shows as NOP give $EA.
void AssembleEveryOpcode(bool withSymbols) {
    Rig rig;
    constexpr std::uint16_t At = 0x1000;
    if (withSymbols) {
        // A name for every address the operands below reach (page zero, absolute from $1000 up,
        // and branch targets), so the listing writes names wherever it can.
        std::vector<Symbol> names;
        // With names, the high byte below is $10 to $1E, so an absolute address is at most $1EFF,
        // and a two-byte branch from $1000 reaches $0F82 to $1081. Nothing reaches $0100 to $0EFF.
        // Address 0 has no name, and low is made odd so that it cannot be 0. The S_ keeps a name
        // from reading as a number.
        for (unsigned address = 1; address <= 0x1FFF; ++address)
            if (address < 0x100 || address >= 0x0F00)
                names.push_back({static_cast<std::uint16_t>(address), "S_" + Hex(address, 4)});
        rig.debugger.AddSymbols(SymbolTable(std::move(names)));
    }
    for (int opcode = 0; opcode < 256; ++opcode) {
        const auto op = static_cast<std::uint8_t>(opcode);
        const std::uint8_t length = InstructionLength(op);
        // With names, an absolute operand lies at $1000 or above: a name below $100 assembles to
        // the zero-page form, as a number of two digits does.
        const auto low = static_cast<std::uint8_t>((opcode * 7 + 0x13) | (withSymbols ? 1 : 0));
        // Without names, every third opcode gets a high byte of 0 and so an address below $100.
        // Opcode $8D gets low $EE and high 0, and its listing must assemble to 8D EE 00, not to
        // the shorter zero-page form.
        const auto high = static_cast<std::uint8_t>(withSymbols       ? 0x10 + opcode % 0x0F
                                                    : opcode % 3 == 0 ? 0
                                                                      : opcode);
        const std::uint8_t bytes[3] = {op, low, high};
        for (int k = 0; k < 3; ++k)
            rig.machine.memory[At + k] = bytes[k];
        std::string text;
        AppendInstructionText(text, rig.machine, rig.debugger.Symbols(), At, nullptr);
        SCOPED_TRACE(Hex(op, 2) + " " + text);
        const AddressingMode mode = OpcodeTable[op].mode;
        // The defined NOP, $EA, has the mode Implied. A Nop of another mode is an undefined
        // opcode, and the operand bytes it may have do not show in its text.
        const bool undefined = OpcodeTable[op].operation == Operation::Nop && mode != AddressingMode::Implied;
        if (undefined) {
            EXPECT_EQ(text, "NOP  ");
        }
        // Wipes out the copy laid down for the listing, so the bytes compared below come from the
        // assembler. The longest instruction has three bytes; the fourth shows whether anything is
        // written past it.
        for (int k = 0; k < 4; ++k)
            rig.machine.memory[At + k] = 0xFF;
        rig.Run("A 1000 " + text);
        EXPECT_EQ(rig.Line(1).substr(0, 7), "A 1000 ") << "no message";
        // An undefined opcode comes back as the one byte $EA, whatever its own length, so the
        // address offered next is 1001. After the three bytes of $8D it is 1003.
        const std::uint8_t expectedLength = undefined ? 1 : length;
        for (int k = 0; k < expectedLength; ++k)
            EXPECT_EQ(rig.machine.memory[At + k], undefined ? 0xEA : bytes[k]) << k;
        EXPECT_EQ(rig.machine.memory[At + expectedLength], 0xFF) << "nothing beyond it";
        EXPECT_EQ(rig.Line(0), "A " + Hex(At + expectedLength, 4) + " ") << "the next one is offered";
    }
}

TEST(Assembler, EveryOpcodesListingTextAssemblesBackToItsBytes) {
    AssembleEveryOpcode(false);
}

TEST(Assembler, EveryOpcodesListingTextWithSymbolsAssemblesBackToItsBytes) {
    AssembleEveryOpcode(true);
}

TEST(Assembler, TheFormsAUserTypes) {
    // ADD reads as a hexadecimal number as well as a name. Its symbol stands at $0ADD, so both
    // readings give 8D DD 0A.
    const SymbolTable symbols({{0x0012, "PTR"}, {0x0ADD, "ADD"}, {0x2000, "BUFFER"}, {0x1010, "LOOP"}});
    // All of these are assembled at $1000. PTR, a name below $100, takes the zero-page form A5 12,
    // while the four digits of $0012 ask for AD 12 00. A branch counts from the instruction after
    // it: LOOP is $1010 - $1002 = $0E on for BNE, but $1010 - $1003 = $0D for BBS7, which has
    // three bytes. $1081 and $0F82 are the farthest BRA reaches.
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"LDA #41", {0xA9, 0x41}},
        {"LDA #0X41", {0xA9, 0x41}},
        {"LDA #<BUFFER+1", {0xA9, 0x01}},
        {"LDA #>BUFFER", {0xA9, 0x20}},
        {"LDA PTR", {0xA5, 0x12}},
        {"LDA $0012", {0xAD, 0x12, 0x00}},
        {"LDA 12,X", {0xB5, 0x12}},
        {"LDA BUFFER + 2 , Y", {0xB9, 0x02, 0x20}},
        {"LDA (PTR),Y", {0xB1, 0x12}},
        {"LDA (PTR)", {0xB2, 0x12}},
        {"LDA ( PTR , X )", {0xA1, 0x12}},
        {"LDX PTR,Y", {0xB6, 0x12}},
        {"LDX BUFFER,Y", {0xBE, 0x00, 0x20}},
        {"STA ADD", {0x8D, 0xDD, 0x0A}},
        {"STA .ADD", {0x8D, 0xDD, 0x0A}},
        {"JMP (PTR)", {0x6C, 0x12, 0x00}},
        {"JMP (BUFFER,X)", {0x7C, 0x00, 0x20}},
        {"JSR BUFFER", {0x20, 0x00, 0x20}},
        {"BNE LOOP", {0xD0, 0x0E}},
        {"BRA 1000", {0x80, 0xFE}},
        {"BRA $1081", {0x80, 0x7F}},
        {"BRA $0F82", {0x80, 0x80}},
        {"BBS7 PTR,LOOP", {0xFF, 0x12, 0x0D}},
        {"ASL", {0x0A}},
        {"ASL A", {0x0A}},
        {"INC A", {0x1A}},
        {"DEC A", {0x3A}},
        {"INC PTR", {0xE6, 0x12}},
        {"WAI", {0xCB}},
        {"STP", {0xDB}},
        {"NOP", {0xEA}},
        {"  RTS  ", {0x60}},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        const AssembledInstruction made = AssembleInstruction(text, 0x1000, symbols);
        EXPECT_EQ(made.problem, "");
        EXPECT_EQ(std::vector<std::uint8_t>(made.bytes.begin(), made.bytes.begin() + made.length), bytes);
    }
}

TEST(Assembler, ErrorsNameTheProblemAndOfferTheSameAddressAgain) {
    // The two branch rows lie one byte past the limits, counted from $1002: $1082 is 128 on and
    // $0F81 is 129 back. JMP at $FFFE would need a third byte after $FFFF; it is refused, where a
    // search range goes on at $0000.
    const std::pair<const char*, const char*> cases[] = {
        {"A", "A needs an address and an instruction: A addr instruction"},
        {"A NOWHERE NOP", "Unknown symbol NOWHERE"},
        {"A 1000 FOO", "Unknown instruction FOO"},
        {"A 1000 LDA", "LDA needs an operand"},
        {"A 1000 LDA A", "LDA has no accumulator form"},
        {"A 1000 RTS #1", "RTS takes no immediate byte"},
        {"A 1000 LDA #100", "An immediate operand is a byte: $0100 is larger"},
        {"A 1000 LDA #", "LDA needs an operand"},
        {"A 1000 LDA ($1234),Y", "LDA (zp),Y takes a zero-page pointer: $1234 is none"},
        {"A 1000 LDA ($12", "A closing parenthesis is missing: ($12"},
        {"A 1000 STX $1234,X", "STX has no such addressing mode"},
        {"A 1000 STZ ($12)", "STZ has no such addressing mode"},
        {"A 1000 STX $1234,Y", "STX takes a zero-page address here: $1234 is none"},
        {"A 1000 BNE $1082", "Branch target $1082 is out of reach: 128 bytes on, 127 at most"},
        {"A 1000 BNE $0F81", "Branch target $0F81 is out of reach: 129 bytes back, 128 at most"},
        {"A 1000 BBR0 $12", "BBR0 needs a zero-page address and a branch target"},
        {"A 1000 BBR0 $1234 $1000", "BBR0 tests a zero-page address: $1234 is none"},
        {"A 1000 LDA $12Z", "Not a number of up to four hexadecimal digits: $12Z"},
        {"A FFFE JMP $1234", "The instruction would run past $FFFF"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        Rig rig;
        // The mark must outlast the refused command: a problem is found before a byte is written
        // at $1000.
        rig.machine.memory[0x1000] = 0x55;
        rig.Run(line);
        EXPECT_EQ(rig.Line(1), std::string(" !* ") + message);
        EXPECT_EQ(rig.machine.memory[0x1000], 0x55);
        // Takes the four characters after "A ". substr throws when it starts past the end, so for
        // the line "A", one character long, the start is held to 1 and the result is empty. That
        // line and the one with NOWHERE hold no address to offer again, and are passed over.
        const std::string address = std::string(line).substr(std::min<std::size_t>(2, std::strlen(line)), 4);
        if (address == "1000" || address == "FFFE") {
            EXPECT_EQ(rig.Line(0), "A " + address + " ");
        }
    }
}

TEST(Assembler, AnInstructionGoesStraightIntoTheImageAndAnAddressAloneEndsTheRun) {
    Rig rig;
    rig.Put(0xA005, "\x77");
    EXPECT_EQ(rig.Run("A A004 NOP").redraw, DebuggerRedraw::Screen);
    EXPECT_EQ(rig.machine.memory[0xA004], 0xEA) << "the device page's image, as EM writes it";
    EXPECT_EQ(rig.Line(0), "A A005 ");
    rig.Run("A E000 RTS");
    EXPECT_EQ(rig.machine.memory[0xE000], 0x60) << "the firmware range too";
    // Enter on the offered line alone: the address without an instruction ends the run.
    EXPECT_EQ(rig.debugger.KeyDown(vk::Return).redraw, DebuggerRedraw::CommandLines);
    // The offered line moves up as it stood, with no message and no new offer, whereas A with no
    // address at all is an error. Nothing was assembled, so the command lines are all that is
    // drawn again.
    EXPECT_EQ(rig.Line(1), "A E001 ");
    EXPECT_EQ(rig.Line(0), "");
}

} // namespace
} // namespace corvel
