// The debugger and its engine on a real computer: the command line's splitting and matching, every
// command's effect, breakpoints and watches with their messages, stepping runs and how and why they
// end, the branch test of the listing, and the trace, profile and dump files.
#include "corvel/debugger/debugger.h"
#include "corvel/test/fake_host.h"
#include "corvel/test/temporary_folder.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace corvel {
namespace {

// The program folder's files in a temporary folder; whole writes can be made to fail.
class FolderFiles final : public DebuggerFiles {
public:
    explicit FolderFiles(const test::TemporaryFolder& temporary) : folder(temporary) {}
    // With `refuse` set the write fails before the folder is touched, so a file already there
    // keeps its content and the debugger sees only the false result. The profile test uses this to
    // show that counts survive a failed write.
    bool WriteWhole(const std::string& name, std::string_view bytes) override {
        if (refuse) return false;
        folder.Write(name, std::string(bytes));
        return true;
    }
    // Opens with "w", so a file of the same name is emptied at once. `refuse` has no say here:
    // only whole writes can be made to fail, and trace files still open.
    FileHandle Create(const std::string& name) override {
        return FileHandle(std::fopen(folder.File(name).c_str(), "w"));
    }
    // Held by reference, so the temporary folder must outlive this object. Rig sees to that by
    // declaring `folder` ahead of `files`.
    const test::TemporaryFolder& folder;
    bool refuse = false;
};

// A computer with a debugger already entered at 0x0300, the start of nearly every test below.
// Tests drive it through command lines or keys and read the effect from the machine, the command
// area, the screen text or the files in the folder.
struct Rig {
    Rig() {
        // PC is set before Enter because entering places the listing around PC and also records it
        // as the previous PC. The test of `R P L` relies on that recorded 0x0300 when no step has
        // run yet.
        machine.state.PC = 0x0300;
        debugger.Enter();
    }
    // Stores straight into the memory array, so bytes on the device page reach the image and no
    // device. The 16-bit address wraps: a byte after 0xFFFF lands at 0x0000.
    void Put(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes)
            machine.memory[address++] = byte;
    }
    // Submits a whole line as if typed and entered. A step count above one, a G or a line step
    // only starts a run here; the test must then call Finish or StepperTurn to carry it on.
    DebuggerResult Run(std::string_view line) { return debugger.Submit(line); }
    const std::string& Line(std::size_t index) const { return debugger.Commands().Line(index); }
    // Stepper turns of one step each until the run ends; the last turn's result.
    DebuggerResult Finish(int turnLimit = 100000) {
        // Stays at its default values when no run is under way, so a caller that checks the
        // request also finds out that the run never started or had already ended within the
        // command.
        DebuggerResult last;
        // The turn limit keeps a run that misses its stop from hanging the test. Such a run is
        // still stepping on return, so a test that cares checks Stepping() afterwards.
        for (int turn = 0; debugger.Stepping() && turn < turnLimit; ++turn)
            last = debugger.StepperTurn(1);
        return last;
    }
    std::string Read(const std::string& name) const { return folder.Read(name); }

    std::string ScreenText() const { return DebuggerScreenText(debugger.Screen()); }
    // The text item of the upper rows in `row` whose rectangle starts at `left`; null when none.
    const ScreenItem* Item(int row, int left) const {
        // Rows are 16 pixels high, counted from ScreenDrawTop. Both edges must match exactly and
        // the first match wins, so `left` has to be the precise pixel column the screen uses, such
        // as 356 or 396 for the operand rows.
        for (const ScreenItem& item : debugger.Screen().items)
            if (item.box.top == ScreenDrawTop + 16 * row && item.box.left == left) return &item;
        return nullptr;
    }
    // The mark in front of the listing line of `address`: '>' PC, '*' on a breakpoint, '#' both,
    // ' ' neither; '?' when the listing does not show it.
    char Mark(std::uint16_t address) const {
        // Four digits, two spaces and the closing null take 7 of the 8 bytes. The two spaces are
        // part of the match, so an address counts only where it heads a listing line.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X  ", address);
        const std::string screen = ScreenText();
        // Walks the text line by line: `at` is the mark's column and the address starts one after
        // it. The screen text ends with a newline, so the last search sets `at` to the size and
        // the loop ends.
        for (std::size_t at = 0; at < screen.size(); at = screen.find('\n', at) + 1)
            if (screen.compare(at + 1, 6, hex) == 0) return screen[at];
        return '?';
    }

    // The order of these members matters, since they are built from top to bottom: `machine`
    // refers into the computer, `files` to the folder, and the debugger to both the computer and
    // the files. Destruction runs the other way, so the debugger goes first while everything it
    // uses still exists.
    test::TemporaryFolder folder;
    test::FakeHost host;
    std::unique_ptr<Computer> computer = std::make_unique<Computer>(host.Interfaces());
    Machine& machine = computer->machine;
    FolderFiles files{folder};
    Debugger debugger{*computer, files};
};

TEST(CommandLine, SplittingReadsNumbersLengthsAndTheTrailingEmptyArgument) {
    struct Expected {
        std::string text;
        std::uint16_t value, length;
    };
    // Numbers are hexadecimal, and text that is not wholly a number gives 0: ABC is 0x0ABC but 12X
    // is 0. A bad length is dropped while its address stays, as in 1000L10X. Of 12345 the low 16
    // bits remain, 0x2345, but the eleven digits kept of the longest number give 0xFFFF, not their
    // low digits 89AB. One trailing separator makes an empty argument, though not on a line
    // without a word.
    const struct {
        const char* line;
        const char* word;
        int count;
        std::vector<Expected> arguments;
    } cases[] = {
        {"B 1000L10", "B", 1, {{"1000L10", 0x1000, 0x10}}},
        {"B 1000 ", "B", 2, {{"1000", 0x1000, 0}, {"", 0, 0}}},
        {"G ", "G", 1, {{"", 0, 0}}},
        {"G", "G", 0, {}},
        {"L START ABC 12X", "L", 3, {{"START", 0, 0}, {"ABC", 0xABC, 0}, {"12X", 0, 0}}},
        {"B 1000L10X L10 +0x1F", "B", 3, {{"1000L10X", 0x1000, 0}, {"L10", 0, 0x10}, {"+0x1F", 0x1F, 0}}},
        {"EM,200=41-42", "EM", 3, {{"200", 0x200, 0}, {"41", 0x41, 0}, {"42", 0x42, 0}}},
        {"X 123456789ABCDEF 12345", "X", 2, {{"123456789AB", 0xFFFF, 0}, {"12345", 0x2345, 0}}},
        {"  ,, ", "", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const SplitLine split = SplitCommandLine(c.line);
        EXPECT_EQ(split.word.text, c.word);
        EXPECT_EQ(split.count, c.count);
        // Only the listed arguments are compared here; that there are no others is left to the
        // count above. An empty list, as for "G", checks the word and the count alone.
        for (std::size_t index = 0; index < c.arguments.size(); ++index) {
            EXPECT_EQ(split[index].text, c.arguments[index].text) << index;
            EXPECT_EQ(split[index].value, c.arguments[index].value) << index;
            EXPECT_EQ(split[index].length, c.arguments[index].length) << index;
        }
    }
}

TEST(CommandLine, AnUnambiguousPrefixOrAnExactNameChoosesTheCommand) {
    // An exact name wins over longer names that begin with it, so B is found although BC, BD and
    // BE exist. S is no name itself and begins several, hence ambiguous, while E leads only to EM.
    // Matching is by case: "b" is illegal here, because the debugger upper-cases typed text before
    // it gets this far.
    const struct {
        const char* word;
        CommandMatch match;
        const char* name; // the row chosen, with Found
    } cases[] = {
        {"B", CommandMatch::Found, "B"},     {"BC", CommandMatch::Found, "BC"},
        {"E", CommandMatch::Found, "EM"},    {"P", CommandMatch::Found, "PRO"},
        {"PR", CommandMatch::Found, "PRO"},  {"Z", CommandMatch::Found, "ZAP"},
        {"R", CommandMatch::Found, "R"},     {"RZ", CommandMatch::Found, "RZ"},
        {"T", CommandMatch::Found, "T"},     {"S", CommandMatch::Ambiguous, ""},
        {"SL", CommandMatch::Found, "SL"},   {"SLX", CommandMatch::Illegal, ""},
        {"M", CommandMatch::Found, "MS"},    {"MS", CommandMatch::Found, "MS"},
        {"PROF", CommandMatch::Illegal, ""}, {"", CommandMatch::Illegal, ""},
        {"b", CommandMatch::Illegal, ""},    {"X", CommandMatch::Found, "X"},
        {"W", CommandMatch::Found, "W"},     {"BP", CommandMatch::Found, "BP"},
    };
    for (const auto& c : cases) {
        const MatchResult result = MatchCommand(c.word);
        EXPECT_EQ(result.match, c.match) << c.word;
        if (c.match == CommandMatch::Found) {
            // Asserted, not expected, since the next line reads through the pointer and a null
            // would end the whole test program.
            ASSERT_NE(result.row, nullptr) << c.word;
            EXPECT_EQ(result.row->name, c.name) << c.word;
        }
    }
    // Every name of the table chooses its own row, but the one without a command.
    for (const CommandRow& row : CommandTable()) {
        // A row without a handler keeps its place in the table but must come out as illegal, just
        // like an unknown word. For the others the row's address is compared, so the match has to
        // be that very row and not another with an equal name.
        const MatchResult result = MatchCommand(row.name);
        EXPECT_EQ(result.match, row.handler ? CommandMatch::Found : CommandMatch::Illegal) << row.name;
        if (row.handler) {
            EXPECT_EQ(result.row, &row) << row.name;
        }
    }
}

TEST(SourceLines, SlTellsTheLineOfTheCodeAtPcOrAnAddressFromTheDebugInformation) {
    Rig rig;
    rig.folder.Write("prog.s", "; the program\n\tlda #1\t; one\nloop:\tbra loop\n");
    rig.folder.Write("prog.dbg",
                     "version\tmajor=2,minor=0\n"
                     "file\tid=0,name=\"/elsewhere/prog.s\",size=1,mtime=0,mod=0\n"
                     "line\tid=0,file=0,line=2,span=0\n"
                     "line\tid=1,file=0,line=3,span=1\n"
                     "line\tid=2,file=0,line=9,span=2\n"
                     "mod\tid=0,name=\"prog.o\",file=0\n"
                     "seg\tid=0,name=\"CODE\",start=0x300,size=5,addrsize=absolute,type=ro\n"
                     "span\tid=0,seg=0,start=0,size=2\n"
                     "span\tid=1,seg=0,start=2,size=2\n"
                     "span\tid=2,seg=0,start=4,size=1\n"
                     "scope\tid=0,name=\"\",mod=0,size=5\n"
                     "sym\tid=0,name=\"loop\",addrsize=absolute,scope=0,val=0x302,seg=0,type=lab\n");
    EXPECT_EQ(rig.debugger.Engine().LoadDebugInfo(rig.folder.File("prog.dbg"), true), std::nullopt);
    rig.Run("SL");
    EXPECT_EQ(rig.Line(1), " 0300 prog.s:2  lda #1  ; one");
    rig.Run("SL LOOP");
    EXPECT_EQ(rig.Line(1), " 0302 prog.s:3  loop:   bra loop") << "by the label the debug information gave";
    rig.Run("SL 304");
    EXPECT_EQ(rig.Line(1), " 0304 prog.s:9  (the source file cannot be read)");
    // The last span covers only 0304, so 0305 is the first address past all code with a line.
    rig.Run("SL 305");
    EXPECT_EQ(rig.Line(1), " !* No source line holds the code at 0305");
    rig.Run("SL NOWHERE");
    EXPECT_EQ(rig.Line(1), " !* No such address: NOWHERE");

    // A damaged file is refused with the line at fault, and nothing of it is kept.
    rig.folder.Write("bad.dbg", "version\tmajor=2,minor=0\nspan\tid=0,seg=3,start=0,size=1\n");
    EXPECT_EQ(rig.debugger.Engine().LoadDebugInfo(rig.folder.File("bad.dbg"), true),
              "The debug information file " + rig.folder.File("bad.dbg") +
                  " cannot be used (line 2: the span record names seg 3, which the file does not hold). Its "
                  "labels and source lines are left out.");
    EXPECT_EQ(rig.debugger.Engine().LoadDebugInfo(rig.folder.File("none.dbg"), true), std::nullopt);
    rig.Run("SL");
    EXPECT_EQ(rig.Line(1), " 0300 prog.s:2  lda #1  ; one");
    // A new start-up pass forgets it.
    rig.debugger.Startup(rig.folder.File("none.sym"));
    rig.Run("SL");
    EXPECT_EQ(rig.Line(1), " !* No source line holds the code at 0300");
}

TEST(CommandArea, EnterOnAnEmptyLineRepeatsACommandButNeverAMessage) {
    Rig rig;
    EXPECT_EQ(rig.Line(3), " Corvel Debugger");
    rig.Run("SC");
    // The first SC has already set C. Clearing P is what makes the repeat visible, since a second
    // SC would otherwise change nothing.
    rig.machine.state.P = 0;
    rig.Run("");
    EXPECT_EQ(rig.machine.state.P & flag::C, flag::C) << "the empty line repeated SC";
    EXPECT_EQ(rig.Line(1), "SC");
    EXPECT_EQ(rig.Line(2), "SC");

    // S begins several commands, so this line yields a message. The area then holds the message,
    // the echo and two earlier SC lines above the input line; the greeting seen at index 3 has
    // been pushed out.
    rig.Run("s 1");
    EXPECT_EQ(rig.Line(1), " !* Ambiguous command");
    EXPECT_EQ(rig.Line(2), "S 1") << "typed text is upper-cased";
    EXPECT_EQ(rig.Line(3), "SC");
    EXPECT_EQ(rig.Line(4), "SC") << "the oldest line is lost";
    rig.Run("");
    EXPECT_EQ(rig.Line(1), " !* Illegal command") << "after a message the empty line itself runs";
    EXPECT_EQ(rig.Line(2), "");
    EXPECT_EQ(rig.Line(0), "");
}

TEST(Keys, EditTheInputLineStepAndMoveTheListing) {
    // Zeros are one-byte BRKs: the listing placed around 0x0300 starts at 0x02F7.
    const struct {
        const char* what;
        const char* typed; // characters typed before the key
        int key;
        DebuggerRedraw redraw;
        // The number of command lines to redraw. It is 1 when only the input line changed, 5 when
        // a command altered the whole command area, and 0 when the redraw is the whole screen or
        // nothing.
        int lines;
        const char* input; // the input line afterwards
        std::uint16_t pc;
        std::uint16_t top;
    } cases[] = {
        {"space on an empty line steps", "", vk::Space, DebuggerRedraw::ScreenAndPanels, 0, "", 0x0301,
         0x02F8},
        {"space after text waits for its character", "T", vk::Space, DebuggerRedraw::Nothing, 0, "T", 0x0300,
         0x02F7},
        {"backspace", "AB", vk::Back, DebuggerRedraw::CommandLines, 1, "A", 0x0300, 0x02F7},
        {"backspace on nothing", "", vk::Back, DebuggerRedraw::CommandLines, 1, "", 0x0300, 0x02F7},
        {"enter", "SC", vk::Return, DebuggerRedraw::Screen, 0, "", 0x0300, 0x02F7},
        {"enter, a command of lines", "K", vk::Return, DebuggerRedraw::CommandLines, 5, "", 0x0300, 0x02F7},
        {"page up", "", vk::Prior, DebuggerRedraw::Screen, 0, "", 0x0300, 0x02F7 - 19},
        {"page down", "", vk::Next, DebuggerRedraw::Screen, 0, "", 0x0300, 0x02F7 + 19},
        {"up", "", vk::Up, DebuggerRedraw::Screen, 0, "", 0x0300, 0x02F6},
        {"down", "", vk::Down, DebuggerRedraw::Screen, 0, "", 0x0300, 0x02F8},
        {"an unknown key", "X", vk::F1 + 4, DebuggerRedraw::Nothing, 0, "X", 0x0300, 0x02F7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.Put(0x0300, {0xEA, 0xEA});
        // The constructor entered the debugger with only zeros in memory. Entering again lets the
        // listing be built with the NOPs in place before the key is tried.
        rig.debugger.Enter();
        // Text and keys are separate events: characters come through CharTyped and keys through
        // KeyDown. That is why the space key steps on an empty line but does nothing after text,
        // where the space itself is due to arrive as a character.
        for (const char* typed = c.typed; *typed; ++typed)
            rig.debugger.CharTyped(static_cast<std::uint8_t>(*typed));
        const DebuggerResult result = rig.debugger.KeyDown(c.key);
        EXPECT_EQ(result.redraw, c.redraw);
        EXPECT_EQ(result.commandLines, c.lines);
        EXPECT_EQ(rig.debugger.Commands().Line(0), c.input);
        EXPECT_EQ(rig.machine.state.PC, c.pc);
        EXPECT_EQ(rig.debugger.ListingTop(), c.top);
    }
}

TEST(Keys, CharactersAreUpperCasedAndStopAtTheSixtyEighthAndViewOutputKeepsTheNextKey) {
    Rig rig;
    EXPECT_EQ(rig.debugger.CharTyped(' ').redraw, DebuggerRedraw::Nothing) << "no leading space";
    // The tab leaves nothing on the line either, as the comparison with exactly 68 letters shows.
    rig.debugger.CharTyped('\t');
    for (int typed = 0; typed < 68; ++typed)
        rig.debugger.CharTyped('a');
    EXPECT_EQ(rig.Line(0), std::string(68, 'A'));
    const DebuggerResult dropped = rig.debugger.CharTyped('b');
    EXPECT_EQ(rig.Line(0), std::string(68, 'A')) << "the 69th is dropped";
    EXPECT_EQ(dropped.redraw, DebuggerRedraw::CommandLines) << "and the line still redrawn";

    // The first Enter submits the 68 letters, which name no command and leave a message. The
    // second then meets an empty line below a message, so it runs the empty text instead of
    // repeating the letters.
    rig.debugger.KeyDown(vk::Return);
    rig.debugger.KeyDown(vk::Return);
    EXPECT_EQ(rig.Line(1), " !* Illegal command") << "Enter after a message runs the empty line";

    // VO puts the terminal in view until a key is pressed. That key is used up by bringing the
    // debugger back, so the Enter below does not submit the R, while a character typed meanwhile
    // still goes to the input line.
    EXPECT_EQ(rig.Run("VO").redraw, DebuggerRedraw::Terminal);
    EXPECT_TRUE(rig.debugger.OutputInView());
    rig.debugger.CharTyped('R');
    const DebuggerResult back = rig.debugger.KeyDown(vk::Return);
    EXPECT_EQ(back.redraw, DebuggerRedraw::ScreenAndPanels) << "the key only brings the screen back";
    EXPECT_EQ(rig.Line(0), "R") << "nothing submitted; the character reached the line";
    EXPECT_FALSE(rig.debugger.OutputInView());
    // With no run under way and the debugger's screen showing, Escape asks to leave the debugger.
    // During a run the same key only ends the run, as a stepping test further down shows.
    EXPECT_EQ(rig.debugger.KeyDown(vk::Escape).request, DebuggerRequest::Leave);
}

// Each case gets a fresh machine with memory full of 0x77, A at 0x11, all flags set and a key
// waiting. A command that must do nothing is thus proved by a starting value left in place, and
// one that must clear something has something to clear.
TEST(Commands, EachChangesWhatItNames) {
    const struct {
        const char* line;
        std::function<void(Rig&)> check;
    } cases[] = {
        {"E 200 41", [](Rig& r) { EXPECT_EQ(r.machine.memory[0x200], 0x41); }},
        {"EM FFFF 1 2",
         [](Rig& r) {
             // The second byte goes past the top of memory, so the address wraps to 0x0000 and
             // does not stop at 0xFFFF.
             EXPECT_EQ(r.machine.memory[0xFFFF], 1);
             EXPECT_EQ(r.machine.memory[0x0000], 2);
         }},
        {"EM 200 1234", [](Rig& r) { EXPECT_EQ(r.machine.memory[0x200], 0x34); }},
        {"EM 200 X1", [](Rig& r) { EXPECT_EQ(r.machine.memory[0x200], 0x77) << "second not a number"; }},
        {"EM A000 5", [](Rig& r) { EXPECT_EQ(r.machine.memory[0xA000], 5) << "the image byte itself"; }},
        {"FM A000L100 0",
         [](Rig& r) { EXPECT_EQ(r.machine.memory[0xA080], 0x77) << "the device page is skipped"; }},
        {"FM 9FFEL4 9",
         [](Rig& r) {
             // The range is 9FFE to A001. The fill writes the two bytes below the device page and
             // leaves A000 and A001 alone, whereas EM in the case before stores into A000.
             EXPECT_EQ(r.machine.memory[0x9FFE], 9);
             EXPECT_EQ(r.machine.memory[0x9FFF], 9);
             EXPECT_EQ(r.machine.memory[0xA000], 0x77);
         }},
        {"FM FFFFL2 3",
         [](Rig& r) {
             EXPECT_EQ(r.machine.memory[0xFFFF], 3);
             EXPECT_EQ(r.machine.memory[0x0000], 3);
         }},
        {"FM 200", [](Rig& r) { EXPECT_EQ(r.machine.memory[0x200], 0); }},
        {"R S 0", [](Rig& r) { EXPECT_EQ(r.machine.state.S, 0x0100); }},
        {"R ACC 5", [](Rig& r) { EXPECT_EQ(r.machine.state.A, 5); }},
        {"R X 1FF", [](Rig& r) { EXPECT_EQ(r.machine.state.X, 0xFF); }},
        {"R PC 1000",
         [](Rig& r) {
             // R PC also repositions the listing, centred as on entry. The expected top is
             // computed by the same PositionListing function because it depends on the instruction
             // lengths before the address.
             EXPECT_EQ(r.machine.state.PC, 0x1000);
             EXPECT_EQ(r.debugger.ListingTop(), PositionListing(r.machine, 0x1000))
                 << "the listing follows PC";
         }},
        {"R P START", [](Rig& r) { EXPECT_EQ(r.machine.state.PC, 0x0300) << "no names in R"; }},
        {"R Q 5", [](Rig& r) { EXPECT_EQ(r.machine.state.A, 0x11); }},
        {"RR", [](Rig& r) { EXPECT_EQ(r.machine.state.P, 0xFF & ~flag::R); }},
        {"SB", [](Rig& r) { EXPECT_EQ(r.machine.state.P, 0xFF); }},
        {"RN", [](Rig& r) { EXPECT_EQ(r.machine.state.P, 0x7F); }},
        {"ZAP",
         [](Rig& r) {
             // ZAP replaces the whole instruction at PC with NOPs. The LDA $1000 is three bytes,
             // so 0300 to 0302 change and the byte after it keeps its 0x77.
             EXPECT_EQ(r.machine.memory[0x0300], 0xEA);
             EXPECT_EQ(r.machine.memory[0x0302], 0xEA);
             EXPECT_EQ(r.machine.memory[0x0303], 0x77);
         }},
        {"L 1234", [](Rig& r) { EXPECT_EQ(r.debugger.ListingTop(), 0x1234) << "not centred"; }},
        {"TC", [](Rig& r) { EXPECT_EQ(r.computer->terminal.reverseVideo, 1); }},
        {"K 41", [](Rig& r) { EXPECT_EQ(r.computer->keyboard.latch.keyCode, 'a'); }},
        {"K A", [](Rig& r) { EXPECT_EQ(r.computer->keyboard.latch.keyCode, 0) << "code 0A types nothing"; }},
        {"K X", [](Rig& r) { EXPECT_EQ(r.computer->keyboard.latch.keyCode, 'x'); }},
        {"K", [](Rig& r) { EXPECT_EQ(r.computer->keyboard.latch.keyCode, ' '); }},
        {"O A010 41", [](Rig& r) { EXPECT_EQ(r.computer->terminal.RowText(23), "A"); }},
        {"I A001",
         [](Rig& r) { EXPECT_EQ(r.computer->keyboard.latch.keyWaiting, 0) << "the read acknowledged"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Rig rig;
        // The fill comes before the Put, which would otherwise be overwritten. 0x77 differs from
        // every value the commands write, so an untouched byte can be told from one filled with 0.
        std::fill(rig.machine.memory.begin(), rig.machine.memory.end(), 0x77);
        rig.Put(0x0300, {0xAD, 0x00, 0x10}); // LDA $1000
        rig.machine.state.A = 0x11;
        rig.machine.state.P = 0xFF;
        rig.computer->keyboard.KeyDown(vk::LetterA + 1, false, {}); // 'b' waits in the latch
        rig.Run(c.line);
        c.check(rig);
        // The echo equals the line only because the lines in the table are already upper case.
        // This also fixes that an unknown register or a value that is no number is ignored in
        // silence.
        EXPECT_EQ(rig.Line(1), c.line) << "no message";
    }
}

TEST(Commands, AddressesAreNumbersFirstThenSymbolsByTheTwelveCharactersANameKeeps) {
    // Reading as a number comes first, so ADD gives 0x0ADD and never the symbol at 2000. A symbol
    // whose value is 0, like ZERO, counts as not found, though the number 0 is a good address.
    // Long names match on their first 12 characters: _corvel_keyready is found as _corvel_keyr,
    // but the 11 characters of _corvel_key are too few.
    Rig rig;
    // cc65's C names begin with an underscore; the file keeps 13 characters, the table 12.
    rig.folder.Write("test.sym", "0000 ZERO\n0ADD ADDR\n1000 START\n2000 ADD\n2100 _prime_count\n"
                                 "2200 _corvel_keyready\n2300 _corvel_putc\n");
    rig.debugger.Startup(rig.folder.File("test.sym"));
    const struct {
        const char* argument;
        std::uint16_t top;
    } cases[] = {{"START", 0x1000},        {"start", 0x1000},
                 {"ADD", 0x0ADD},          {"0", 0x0000},
                 {"ZERO", 0x4321},         {"NONE", 0x4321},
                 {"_prime_count", 0x2100}, {"_CORVEL_PUTC", 0x2300},
                 {"_corvel_keyr", 0x2200}, {"_corvel_keyready", 0x2200},
                 {"_corvel_key", 0x4321},  {"_prime_coun", 0x4321}};
    for (const auto& c : cases) {
        // Moves the listing to a known place before each case. A name that resolves to nothing
        // then shows as 0x4321 and cannot pass on the address of the case before.
        rig.Run("L 4321");
        rig.Run(std::string("L ") + c.argument);
        EXPECT_EQ(rig.debugger.ListingTop(), c.top) << c.argument;
    }
}

TEST(Breakpoints, SlotsRangesAndTheirMessages) {
    Rig rig;
    const auto& slots = rig.debugger.Engine().BreakpointSlots();
    rig.Run("BC 1");
    EXPECT_EQ(rig.Line(1), " !* There are no breakpoints defined.");
    // B without an argument takes PC. Address 0 stands for "no address" there, so no slot is
    // filled.
    rig.machine.state.PC = 0;
    rig.Run("B");
    EXPECT_FALSE(slots.defined) << "PC 0000 does not resolve";
    rig.machine.state.PC = 0x0300;
    rig.Run("B");
    // FFF0L100 would run to 0x100EF. The length is cut to 0x10, so the range ends at FFFF and does
    // not wrap round to page zero.
    rig.Run("B 1000L10 FFF0L100");
    EXPECT_EQ(slots.entries[0].start, 0x0300);
    EXPECT_EQ(slots.entries[0].length, 1);
    EXPECT_EQ(slots.entries[1].length, 0x10);
    EXPECT_EQ(slots.entries[2].length, 0x10) << "never past FFFF";
    EXPECT_NE(DebuggerScreenText(rig.debugger.Screen()).find("2: 1000-100F"), std::string::npos);

    // Three of the five slots are in use, so addresses 1 and 2 take the last two and 3 finds none.
    // The message about full slots comes only when the command starts with no slot free, as the
    // next B does.
    rig.Run("B 1 2 3");
    EXPECT_EQ(slots.entries[4].start, 2) << "the third address is skipped without a message";
    EXPECT_EQ(rig.Line(1), "B 1 2 3");
    rig.Run("B 4");
    EXPECT_EQ(rig.Line(1), " !* All breakpoint slots are currently in use.");

    // Slot numbers in commands start at 1 and entries at 0, so BE 2 enables entries[1] again while
    // the star has disabled the rest. The later BC 6 names no slot and changes nothing.
    rig.Run("BD *");
    rig.Run("BE 2");
    EXPECT_FALSE(slots.entries[0].enabled);
    EXPECT_TRUE(slots.entries[1].enabled);
    rig.Run("BC 6");
    EXPECT_TRUE(slots.entries[0].InUse());
    // Frees the first and third slots. Because a freed slot keeps its start address, InUse() is
    // the test for a live breakpoint, never a start that is not zero.
    rig.Run("BC 1 3");
    EXPECT_FALSE(slots.entries[0].InUse());
    EXPECT_EQ(slots.entries[0].start, 0x0300) << "a freed slot keeps its other fields";
    const DebuggerResult cleared = rig.Run("BC *");
    EXPECT_FALSE(slots.defined);
    EXPECT_EQ(cleared.redraw, DebuggerRedraw::ScreenAndPanels) << "the panel goes at once";
}

TEST(Watches, SlotsAndTheDevicePage) {
    Rig rig;
    const auto& watches = rig.debugger.Engine().WatchSlots();
    // A watch is refused on the device page, A000 to A0FF, and on its own it leaves the slots
    // untouched. In a longer list the addresses before the refused one stay set, as the next
    // command shows.
    rig.Run("W A005");
    EXPECT_EQ(rig.Line(1), " !* You may not watch an I/O location.");
    EXPECT_FALSE(watches.defined);
    rig.Run("W 10 A005");
    EXPECT_EQ(watches.entries[0], 0x10) << "set before the message";
    // Slot 1 already holds 10, so 11 to 14 fill the other four and 15 is dropped without a
    // message.
    rig.Run("W 11 12 13 14 15");
    EXPECT_EQ(watches.entries[4], 0x14);
    rig.Run("W 16");
    EXPECT_EQ(rig.Line(1), " !* All watch slots are currently in use.");
    // Four slots are cleared one by one while the fifth still holds 14, so `defined` stays true.
    // Only clearing the last one in use turns it off and has the panel's pixels redrawn.
    rig.Run("WC 1 2 3 4");
    EXPECT_TRUE(watches.defined);
    EXPECT_EQ(rig.Run("WC 5").redraw, DebuggerRedraw::ScreenAndPanels);
    EXPECT_FALSE(watches.defined);
    rig.Run("WC *");
    EXPECT_EQ(rig.Line(1), " !* There are no watches defined.");
}

// 0x0300: LDX #3 / loop: DEX / BNE loop / STA $0200 / BRA 0x0300
constexpr std::initializer_list<std::uint8_t> CountingLoop = {0xA2, 0x03, 0xCA, 0xD0, 0xFD,
                                                              0x8D, 0x00, 0x02, 0x80, 0xF6};

TEST(Stepping, CountedRunsShowTheTerminalAndEndInTheDebugger) {
    Rig rig;
    rig.Put(0x0300, CountingLoop);
    // A counted run takes its first step inside the command and leaves the other four to the
    // turns. LDX sets X to 3, then two rounds of DEX and BNE bring it to 1 with PC back at the
    // DEX.
    DebuggerResult result = rig.Run("T 5");
    EXPECT_EQ(result.request, DebuggerRequest::StartStepping);
    EXPECT_EQ(result.redraw, DebuggerRedraw::Terminal) << "the terminal shows from the first step";
    EXPECT_EQ(rig.machine.state.PC, 0x0302) << "the first step ran at once";
    EXPECT_TRUE(rig.debugger.OutputInView());
    result = rig.Finish();
    EXPECT_EQ(result.request, DebuggerRequest::StopStepping);
    EXPECT_EQ(result.redraw, DebuggerRedraw::ScreenAndPanels);
    EXPECT_EQ(rig.machine.state.PC, 0x0302) << "LDX, DEX, BNE, DEX, BNE";
    EXPECT_EQ(rig.machine.state.X, 1);
    EXPECT_EQ(rig.debugger.ListingTop(), PositionListing(rig.machine, 0x0302));
    EXPECT_FALSE(rig.debugger.OutputInView());

    result = rig.Run("T");
    EXPECT_EQ(result.request, DebuggerRequest::StopStepping) << "a single step ends within the command";
    EXPECT_EQ(rig.debugger.Engine().PreviousPc(), 0x0302);
    EXPECT_EQ(rig.machine.state.PC, 0x0303);
    // A count of zero takes no step, but the run still ends properly with a stop request, so a
    // caller that started the timer for it would also stop it.
    result = rig.Run("T 0");
    EXPECT_EQ(result.request, DebuggerRequest::StopStepping);
    EXPECT_EQ(rig.machine.state.PC, 0x0303) << "no step";
    // The last step ran the DEX at 0302 and left PC at 0303. `R P L` puts PC back; the register
    // change made by the step is not undone.
    rig.Run("R P L");
    EXPECT_EQ(rig.machine.state.PC, 0x0302) << "back to the instruction the last step ran";
}

TEST(Stepping, GoStopsAtItsAddressABreakpointOrEscAndStartsOnABreakpoint) {
    Rig rig;
    rig.folder.Write("test.sym", "0305 _store_the_count\n");
    rig.debugger.Startup(rig.folder.File("test.sym"));
    rig.Put(0x0300, CountingLoop);
    // The name has 16 characters and is found by its first 12. The run passes the loop three times
    // until X is 0, and stops on the STA at 0305 before it executes.
    EXPECT_EQ(rig.Run("G _store_the_count").request, DebuggerRequest::StartStepping);
    EXPECT_EQ(rig.machine.state.PC, 0x0300) << "a go run's steps begin at the next turn";
    rig.Finish();
    EXPECT_EQ(rig.machine.state.PC, 0x0305);
    EXPECT_EQ(rig.machine.state.X, 0);

    rig.Run("B 0305");
    // PC already stands on the breakpoint. Were it tested before the first step, G could never
    // leave; so the STA runs first, and the breakpoint holds again once the outer loop comes back
    // round.
    rig.Run("G");
    rig.debugger.StepperTurn(1);
    EXPECT_NE(rig.machine.state.PC, 0x0305) << "the instruction on the breakpoint runs first";
    rig.Finish();
    EXPECT_EQ(rig.machine.state.PC, 0x0305);

    rig.Run("BC *");
    // The unknown name makes 0x0000 the stop address, which the loop never reaches, so the run
    // goes on until Escape ends it.
    rig.Run("G NOWHERE"); // stops only at 0x0000
    rig.debugger.StepperTurn(100);
    EXPECT_TRUE(rig.debugger.Stepping());
    // Escape only marks the run for its end and makes no request. The next turn reports the stop,
    // which is why PC is noted in between and must not have moved by then.
    EXPECT_EQ(rig.debugger.KeyDown(vk::Escape).request, DebuggerRequest::None);
    const std::uint16_t pc = rig.machine.state.PC;
    EXPECT_EQ(rig.debugger.StepperTurn(100).request, DebuggerRequest::StopStepping);
    EXPECT_EQ(rig.machine.state.PC, pc) << "Esc ends the run without a further step";
}

// The engine tells why a run ended, whether its steps ran one at a time (traced) or in a batch.
TEST(Stepping, EachRunEndSaysWhy) {
    // Lies outside the 16-bit counts that StartSteps takes, so it cannot be mistaken for a number
    // of steps, zero included.
    constexpr int Go = -1;
    // When a breakpoint and the stop address fall on the same instruction, the stop address is the
    // reason given. In the pause case the first turn of three steps runs LDX, DEX and BNE back to
    // 0302, and the pause then ends the second turn before it steps.
    const struct {
        const char* breakpoint; // a B command first, or none
        int steps;              // StartSteps, or Go
        std::optional<std::uint16_t> stopAddress;
        bool pause; // paused after the first turn
        StopReason reason;
        std::uint16_t pc;
    } cases[] = {
        {nullptr, 5, {}, false, StopReason::Steps, 0x0302},
        {nullptr, 0, {}, false, StopReason::Steps, 0x0300},
        {nullptr, Go, 0x0305, false, StopReason::StopAddress, 0x0305},
        {"B 0305", Go, {}, false, StopReason::Breakpoint, 0x0305},
        {"B 0200", 100, {}, false, StopReason::Breakpoint, 0x0305}, // the STA's operand
        {"B 0305", Go, 0x0305, false, StopReason::StopAddress, 0x0305},
        {"B 0305", 5, {}, true, StopReason::Pause, 0x0302},
    };
    for (const bool traced : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (c.breakpoint ? c.breakpoint : "") << ", " << c.steps
                                            << (traced ? ", traced" : ""));
            Rig rig;
            rig.Put(0x0300, CountingLoop);
            // An open trace file makes the engine step one instruction at a time, so the same
            // table covers both ways of running.
            if (traced) rig.Run("TF");
            if (c.breakpoint) rig.Run(c.breakpoint);
            DebugEngine& engine = rig.debugger.Engine();
            if (c.steps == Go)
                engine.StartGo(c.stopAddress);
            else
                engine.StartSteps(static_cast<std::uint16_t>(c.steps));
            std::optional<StopReason> stop;
            for (int turn = 0; !stop && turn < 100; ++turn) {
                // Three steps a turn make the longer runs cross turn boundaries. The breakpoint at
                // 0305 is reached after LDX and three rounds of two, seven steps, and so in the
                // third turn.
                stop = engine.RunTurn(3, UINT64_MAX).stop;
                if (c.pause) engine.Pause();
            }
            EXPECT_EQ(stop, c.reason);
            EXPECT_FALSE(engine.Running());
            EXPECT_EQ(rig.machine.state.PC, c.pc);
            if (!c.breakpoint) {
                EXPECT_EQ(engine.StopHere(), std::nullopt) << "the stop address goes with the run";
            }
        }
    }
}

// A program of source lines for the steps by lines (p.s, its debug information beside it): line 1
// at 0x0300, a call of the routine of lines 10-11 on line 2, a PHA on line 3, lines 4 and 5 (a loop
// on itself), the IRQ handler's lines 20-21, and code of no line at 0x0330 that jumps to line 4.
struct LineRig : Rig {
    LineRig() {
        Put(0x0300, {0xA9, 0x01, 0x20, 0x10, 0x03, 0x48, 0xEA, 0x80, 0xFE}); // LDA #1; JSR; PHA; NOP; BRA *
        Put(0x0310, {0xE8, 0x60});                                           // INX; RTS
        Put(0x0320, {0xC8, 0x40});                                           // INY; RTI
        Put(0x0330, {0xEA, 0x4C, 0x06, 0x03});                               // NOP; JMP 0306
        // The IRQ vector, low byte first: an interrupt goes to the handler at 0x0320.
        Put(0xFFFE, {0x20, 0x03});
        std::string text = "version\tmajor=2,minor=0\n"
                           "file\tid=0,name=\"p.s\",size=1,mtime=0,mod=0\n"
                           "mod\tid=0,name=\"p.o\",file=0\n"
                           "seg\tid=0,name=\"CODE\",start=0x300,size=0x40,addrsize=absolute,type=ro\n";
        const struct {
            int line, start, size;
        } lines[] = {{1, 0x00, 2},  {2, 0x02, 3},  {3, 0x05, 1},  {4, 0x06, 1}, {5, 0x07, 2},
                     {10, 0x10, 1}, {11, 0x11, 1}, {20, 0x20, 1}, {21, 0x21, 1}};
        int id = 0;
        // Each line record gets one span with the same id, so both can be written in one pass from
        // a single counter.
        for (const auto& line : lines) {
            const std::string n = std::to_string(id++);
            text += "line\tid=" + n + ",file=0,line=" + std::to_string(line.line) + ",span=" + n + "\n";
            text += "span\tid=" + n + ",seg=0,start=" + std::to_string(line.start) +
                    ",size=" + std::to_string(line.size) + "\n";
        }
        // Has 21 lines so that even the highest line number in the table finds its text. Each
        // reads "line N", which lets a test see from the message that the right one was fetched.
        std::string source;
        for (int line = 1; line <= 21; ++line)
            source += "line " + std::to_string(line) + "\n";
        folder.Write("p.s", source);
        folder.Write("p.dbg", text);
        EXPECT_EQ(debugger.Engine().LoadDebugInfo(folder.File("p.dbg"), false), std::nullopt);
    }
};

// TL runs into calls and interrupts, NL over them; from code of no line either runs to a line; a
// breakpoint and a pause end them as they end the other runs.
TEST(Stepping, StepsByLinesEndAtTheNextLineInOrOverCalls) {
    using LineStep = DebugEngine::LineStep;
    const struct {
        std::uint16_t pc;
        LineStep how;
        bool irq;               // IRQ pulled at the start
        const char* breakpoint; // a B command first, or none
        StopReason reason;
        std::uint16_t end;
    } cases[] = {
        {0x0300, LineStep::Into, false, nullptr, StopReason::SourceLine, 0x0302},
        {0x0302, LineStep::Into, false, nullptr, StopReason::SourceLine, 0x0310}, // into the routine
        {0x0302, LineStep::Over, false, nullptr, StopReason::SourceLine, 0x0305}, // over it
        {0x0311, LineStep::Over, false, nullptr, StopReason::SourceLine, 0x0305}, // out of it: shallower
        {0x0305, LineStep::Over, false, nullptr, StopReason::SourceLine, 0x0306}, // a push is no call
        {0x0305, LineStep::Into, true, nullptr, StopReason::SourceLine, 0x0320},  // into the handler
        {0x0305, LineStep::Over, true, nullptr, StopReason::SourceLine, 0x0306},  // over the interrupt
        {0x0330, LineStep::Into, false, nullptr, StopReason::SourceLine, 0x0306}, // from no line
        {0x0330, LineStep::Over, false, nullptr, StopReason::SourceLine, 0x0306},
        {0x0302, LineStep::Over, false, "B 0311", StopReason::Breakpoint, 0x0311}, // inside the call
        {0x0307, LineStep::Into, false, nullptr, StopReason::Pause, 0x0307}, // a line that loops on itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pc << (c.how == LineStep::Over ? " NL" : " TL")
                                        << (c.irq ? " IRQ " : " ") << (c.breakpoint ? c.breakpoint : ""));
        LineRig rig;
        if (c.breakpoint) rig.Run(c.breakpoint);
        rig.machine.state.PC = c.pc;
        if (c.pc == 0x0311) { // called from line 2
            // Builds the stack that the JSR at 0302 would leave. The return address pushed is the
            // call's last byte, 0304, low byte first in memory, and RTS adds one to arrive at
            // 0305.
            rig.machine.state.S = 0x01FD;
            rig.Put(0x01FE, {0x04, 0x03});
        }
        // The line is active low: 0 requests an interrupt and 1 is idle.
        rig.machine.state.irqLine = c.irq ? 0 : 1;
        DebugEngine& engine = rig.debugger.Engine();
        engine.StartLineStep(c.how);
        std::optional<StopReason> stop;
        for (int turn = 0; !stop && turn < 100; ++turn) {
            stop = engine.RunTurn(3, UINT64_MAX).stop;
            // The other cases are long finished by turn 50, so this pause reaches only the line
            // that loops on itself. It comes well before the limit of 100 turns, leaving room for
            // the run to report its stop.
            if (turn == 50) engine.Pause();
        }
        EXPECT_EQ(stop, c.reason);
        EXPECT_EQ(rig.machine.state.PC, c.end);
        EXPECT_FALSE(engine.Running());
    }
}

// TL and NL are commands of the table that run as G does and show the line they reach.
TEST(Stepping, TlAndNlRunAsGoDoesAndShowTheLineReached) {
    LineRig rig;
    rig.machine.state.PC = 0x0302;
    EXPECT_EQ(rig.Run("NL").request, DebuggerRequest::StartStepping);
    EXPECT_EQ(rig.Finish().request, DebuggerRequest::StopStepping);
    EXPECT_EQ(rig.machine.state.PC, 0x0305);
    EXPECT_EQ(rig.Line(1), " 0305 p.s:3  line 3");
    rig.machine.state.PC = 0x0302;
    rig.Run("TL");
    rig.Finish();
    EXPECT_EQ(rig.machine.state.PC, 0x0310);
    EXPECT_EQ(rig.Line(1), " 0310 p.s:10  line 10");
    rig.Run("TL");
    rig.Finish();
    EXPECT_EQ(rig.Line(1), " 0311 p.s:11  line 11");
}

TEST(Stepping, ADataBreakpointStopsBeforeTheAccess) {
    const struct {
        std::initializer_list<std::uint8_t> program; // at 0x0300, after a NOP at 0x02FF
        const char* what;
    } cases[] = {
        {{0xAD, 0x00, 0x02}, "LDA $0200"},
        {{0x91, 0x80}, "STA ($80),Y"},
        {{0x6C, 0x00, 0x02}, "JMP ($0200)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        // A go run executes its first instruction without testing breakpoints. The NOP takes that
        // place, so the instruction under test is the second and must be caught before it runs.
        rig.Put(0x02FF, {0xEA});
        rig.Put(0x0300, c.program);
        // The pointer at $80 is 0x01F0; with Y at 0x10 the store goes to 0x0200, the address of
        // the breakpoint. For the JMP case it is the pointer's own location that meets the
        // breakpoint.
        rig.Put(0x0080, {0xF0, 0x01});
        rig.machine.state.Y = 0x10;
        // A value other than 0, so that an LDA which did run would show in A.
        rig.machine.memory[0x0200] = 0x55;
        rig.machine.state.PC = 0x02FF;
        rig.Run("B 0200");
        rig.Run("G");
        rig.Finish();
        EXPECT_EQ(rig.machine.state.PC, 0x0300);
        EXPECT_EQ(rig.machine.state.A, 0) << "nothing loaded yet";
    }
}

TEST(Stepping, AFailingDeviceAccessDoesNotEndTheRun) {
    // The run's first step, and a step of the batch after it.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first step" : "a later step");
        Rig rig;
        // Claims offset 0x80 of the device page, address A080, with a handler that throws. The
        // exception must stay inside the step: the LDA counts as done and the INX instructions
        // after it still run.
        rig.machine.ClaimRead(
            0x80, [](void*, std::uint8_t, std::uint8_t) -> std::uint8_t { throw std::runtime_error("gone"); },
            nullptr);
        if (!first) rig.Put(0x02FF, {0xE8});             // INX
        rig.Put(0x0300, {0xAD, 0x80, 0xA0, 0xE8, 0xE8}); // LDA $A080 / INX / INX
        rig.machine.state.PC = first ? 0x0300 : 0x02FF;
        // 0305 is just past the second INX. X ends at 2, or at 3 when the INX at 02FF ran ahead of
        // the failing load.
        rig.Run("G 0305");
        while (rig.debugger.Stepping())
            rig.debugger.StepperTurn(1000);
        EXPECT_EQ(rig.machine.state.PC, 0x0305);
        EXPECT_EQ(rig.machine.state.X, first ? 2 : 3);
    }
}

// Steps without a trace run as a batch in the CPU, with the breakpoint test looked up in its stop
// table; with a trace they run one at a time with the test after each. Both stop at the same places.
TEST(Stepping, RunsWithoutATraceStopWhereTracedRunsStop) {
    // 0300 LDX #0 / LDA $0400,X / STA $0500,X / JSR $0320 / INX / CPX #$40 / BNE $0302 / JMP $0300;
    // 0320 LDA ($80),Y / INY / RTS, with the pointer at $80 0x0600.
    const auto load = [](Rig& rig) {
        rig.Put(0x0300, {0xA2, 0x00, 0xBD, 0x00, 0x04, 0x9D, 0x00, 0x05, 0x20, 0x20, 0x03, 0xE8, 0xE0, 0x40,
                         0xD0, 0xF2, 0x4C, 0x00, 0x03});
        rig.Put(0x0320, {0xB1, 0x80, 0xC8, 0x60});
        rig.Put(0x0080, {0x00, 0x06});
    };
    const char* const settings[][2] = {
        {"B 0520", "G"},          // the STA's data address once X is 0x20
        {"B 0610", "G"},          // the (zp),Y address once Y is 0x10
        {"B 0323", "G"},          // the RTS
        {"B 0400L2", "G"},        // the LDA's base: before every LDA
        {"B 0100L100", "G 0310"}, // the stack is no operand: the JSR and RTS pass
        {"BD 1", "G 030B"},       // disabled: only the stop address
        {"B 0330", "T 1000"},     // never hit: the count ends it
    };
    // The two rigs are loaded once and keep their state through all settings and runs. Each run
    // starts where the one before stopped, so a difference in one run would carry into the next,
    // and some runs begin on their own breakpoint.
    Rig fast;
    Rig traced;
    load(fast);
    load(traced);
    traced.Run("TF");
    for (const auto& setting : settings) {
        SCOPED_TRACE(testing::Message() << setting[0] << ", " << setting[1]);
        for (Rig* rig : {&fast, &traced}) {
            rig->Run("BC *");
            rig->Run(setting[0]);
        }
        // Three runs, since the second and third start from the place of the last stop and so
        // cover leaving a breakpoint and coming round to it again.
        for (int run = 0; run < 3; ++run) {
            std::uint64_t cycles[2] = {};
            int index = 0;
            for (Rig* rig : {&fast, &traced}) {
                rig->Run(setting[1]);
                for (int turn = 0; rig->debugger.Stepping() && turn < 1000; ++turn)
                    cycles[index] += rig->debugger.StepperTurn(700).cycles;
                // If the run is already over, this key only returns a request to leave, which is
                // dropped here, so the debugger stays as it is for the next run.
                rig->debugger.KeyDown(vk::Escape); // a run that missed its stop ends here
                rig->debugger.StepperTurn();
                ++index;
            }
            SCOPED_TRACE(testing::Message() << "run " << run);
            EXPECT_EQ(fast.machine.state.PC, traced.machine.state.PC);
            EXPECT_EQ(fast.machine.state.X, traced.machine.state.X);
            EXPECT_EQ(fast.machine.state.Y, traced.machine.state.Y);
            EXPECT_EQ(fast.machine.state.S, traced.machine.state.S);
            EXPECT_EQ(fast.debugger.Engine().PreviousPc(), traced.debugger.Engine().PreviousPc());
            EXPECT_EQ(cycles[0], cycles[1]);
            // Guards against two runs that agree merely because neither of them stepped.
            EXPECT_GT(cycles[0], 0u);
        }
    }
}

// To learn whether the branch at PC is taken, the debugger steps it and puts the machine back. The
// test sets up what such a step could disturb: a pending interrupt, the flags, the stack and PC.
TEST(BranchTest, TheListingsLookAtABranchChangesNothingButTheCount) {
    Rig rig;
    rig.Put(0x0300, {0xD0, 0xFE}); // BNE to itself
    MachineState& state = rig.machine.state;
    state.P = flag::R; // Z clear: taken; I clear: an IRQ would be taken after it
    state.irqLine = 0;
    // With S at 01FF an interrupt would push its first byte here, so a changed 0x12 would betray
    // one taken during the look.
    rig.machine.memory[0x01FF] = 0x12;
    const MachineState before = state;
    const std::uint32_t counted = rig.debugger.Engine().ProfileCounts()[0xD0];
    rig.debugger.Enter();
    EXPECT_NE(DebuggerScreenText(rig.debugger.Screen()).find("BNE  $300 ^"), std::string::npos)
        << DebuggerScreenText(rig.debugger.Screen());
    EXPECT_EQ(state.irqLine, 0) << "the interrupt is still pending";
    EXPECT_EQ(state.S, before.S);
    EXPECT_EQ(state.P, before.P);
    EXPECT_EQ(state.PC, 0x0300);
    EXPECT_EQ(rig.machine.memory[0x01FF], 0x12) << "nothing pushed";
    EXPECT_EQ(rig.debugger.Engine().ProfileCounts()[0xD0], counted + 1)
        << "the look counts as a debugger step";

    // The last look at the end of a pass counts nothing: the next pass's profile would show it.
    rig.Run("PRO");
    // After the shutdown the screen is still built and still shows the branch's mark, but the look
    // no longer adds to the counts, which PRO had set back to zero.
    rig.debugger.Shutdown();
    EXPECT_NE(DebuggerScreenText(rig.debugger.Screen()).find("BNE  $300 ^"), std::string::npos);
    EXPECT_EQ(rig.debugger.Engine().ProfileCounts()[0xD0], 0u);
    rig.debugger.Leave();
    EXPECT_EQ(rig.Read("Profile.txt"), "") << "nothing counted, nothing written";
}

TEST(Files, ProfileTraceAndDump) {
    Rig rig;
    rig.Put(0x0300, {0xA9, 0x01, 0xA9, 0x02, 0x8D, 0x10, 0x00}); // LDA #1 / LDA #2 / STA $10
    rig.Run("PRO");
    rig.Run("TF");
    rig.Run("W 10");
    rig.Run("T 3");
    rig.Finish();
    // The first leave cannot write the profile and must keep the counts; the second, with writing
    // allowed again, then produces the complete file. Clearing the counts before a successful
    // write would lose them.
    rig.files.refuse = true;
    rig.debugger.Leave();
    EXPECT_EQ(rig.Read("Profile.txt"), "") << "not written";
    rig.files.refuse = false;
    rig.debugger.Leave();
    EXPECT_EQ(rig.Read("Profile.txt"), "        2  A9  LDA\n        1  8D  STA\n") << "the counts were kept";
    // Registers and watches are shown as they stand after the instruction: the first line already
    // has a=01, and the watched byte changes to 02 on the line of the STA that stores it.
    EXPECT_EQ(rig.Read("Trace.txt"),
              "0300  A901              LDA  #$01        a=01 x=00 y=00 sp=1ff ps=..R..... clk=02 0010:00 \n"
              "0302  A902              LDA  #$02        a=02 x=00 y=00 sp=1ff ps=..R..... clk=02 0010:00 \n"
              "0304  8D1000            STA  $0010       a=02 x=00 y=00 sp=1ff ps=..R..... clk=04 0010:02 \n");
    // Stands in place of the profile just written. If a leave without new steps wrote anything at
    // all, even an empty file, this text would be gone.
    rig.folder.Write("Profile.txt", "kept");
    rig.debugger.Enter();
    rig.debugger.Leave();
    EXPECT_EQ(rig.Read("Profile.txt"), "kept") << "a leave with nothing counted writes nothing";

    rig.machine.memory[0x1234] = 0x5A;
    rig.Run("DF");
    const std::string dump = rig.Read("Output.bin");
    // Asserted because the lines after it index into the dump and compare it with all 64 KiB of
    // memory.
    ASSERT_EQ(dump.size(), 0x10000u);
    EXPECT_EQ(dump[0x1234], 0x5A);
    // The cast is needed where char is signed: a byte such as 0xA9 would be read as -87 and never
    // equal 169.
    EXPECT_TRUE(std::equal(dump.begin(), dump.end(), rig.machine.memory.begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

TEST(Commands, FlagCommandsNameTheirBitByTheSecondLetter) {
    const struct {
        char letter;
        std::uint8_t bit;
    } flags[] = {{'C', flag::C}, {'Z', flag::Z}, {'I', flag::I}, {'D', flag::D},
                 {'B', flag::B}, {'R', flag::R}, {'V', flag::V}, {'N', flag::N}};
    Rig rig;
    for (const auto& f : flags) {
        // Starting from all bits clear shows that S sets its one bit and no other; the R command
        // below starts from all bits set for the same reason.
        rig.machine.state.P = 0;
        rig.Run(std::string("S") + f.letter);
        EXPECT_EQ(rig.machine.state.P, f.bit) << 'S' << f.letter;
        rig.machine.state.P = 0xFF;
        rig.Run(std::string("R") + f.letter);
        EXPECT_EQ(rig.machine.state.P, 0xFF & ~f.bit) << 'R' << f.letter;
    }
}

TEST(Commands, RPLGoesBackToThePreviousStepOnlyInItsTwoArgumentForm) {
    // No step yet: the previous PC is the one the debugger was entered at.
    const struct {
        const char* line;
        std::uint16_t pc;
    } cases[] = {{"R P L", 0x0300}, {"R PC LAST", 0x0300}, {"R P L 1", 0x1234},
                 {"R P", 0x1234},   {"R L P", 0x1234},     {"R P 0", 0x0000}};
    for (const auto& c : cases) {
        Rig rig;
        rig.machine.state.PC = 0x1234;
        rig.Run(c.line);
        EXPECT_EQ(rig.machine.state.PC, c.pc) << c.line;
    }
}

TEST(Commands, DShowsTheMemoryPanelAndHidesItAtOnce) {
    Rig rig;
    rig.Put(0x0200, {0x5A, 0x00, 0xC3});
    EXPECT_EQ(rig.Run("D 200").redraw, DebuggerRedraw::Screen);
    EXPECT_NE(rig.ScreenText().find("Mem at 0200\n"), std::string::npos) << rig.ScreenText();
    EXPECT_NE(rig.ScreenText().find("5A 00 C3 00"), std::string::npos) << rig.ScreenText();
    rig.debugger.Leave();
    rig.debugger.Enter();
    EXPECT_NE(rig.ScreenText().find("Mem at 0200"), std::string::npos) << "shown again on the next entry";
    // D without an argument and D with an address that cannot be found both hide the panel. It is
    // shown anew for each, so that there is a panel to remove.
    for (const char* hide : {"D", "D NOWHERE"}) {
        rig.Run("D 200");
        EXPECT_EQ(rig.Run(hide).redraw, DebuggerRedraw::ScreenAndPanels) << hide << ": its pixels go too";
        EXPECT_EQ(rig.ScreenText().find("Mem at"), std::string::npos) << hide;
    }
}

TEST(Commands, TcTogglesTheTerminalsColours) {
    Rig rig;
    rig.Run("TC");
    rig.Run("TC");
    EXPECT_EQ(rig.computer->terminal.reverseVideo, 0);
}

TEST(Commands, AStartupPassEmptiesBreakpointsAndWatchesButKeepsTheCommandArea) {
    Rig rig;
    rig.Run("B 1000");
    rig.Run("W 10");
    rig.debugger.Startup(rig.folder.File("none.sym"));
    EXPECT_FALSE(rig.debugger.Engine().BreakpointSlots().defined);
    // `defined` and the slots themselves are separate, so both are checked: clearing the flag
    // alone would leave old entries to come back with the next B.
    EXPECT_TRUE(rig.debugger.Engine().BreakpointSlots().AllFree());
    EXPECT_FALSE(rig.debugger.Engine().WatchSlots().defined);
    EXPECT_TRUE(rig.debugger.Engine().WatchSlots().AllFree());
    EXPECT_EQ(rig.Line(1), "W 10");
}

TEST(Breakpoints, TheSlotCommandsReachAllFiveSlotsAndNeedABreakpoint) {
    for (const char* command : {"BC", "BD", "BE"}) {
        SCOPED_TRACE(command);
        Rig rig;
        const auto& slots = rig.debugger.Engine().BreakpointSlots();
        for (const char* slot : {"1", "*"}) {
            rig.Run(std::string(command) + " " + slot);
            EXPECT_EQ(rig.Line(1), " !* There are no breakpoints defined.");
        }
        rig.Run("B 1 2 3 4 5");
        // BE can be seen to work only on slots that are disabled first, since new breakpoints
        // start enabled.
        if (std::string_view(command) == "BE") rig.Run("BD *");
        rig.Run(std::string(command) + " 5");
        EXPECT_EQ(rig.Line(1), std::string(command) + " 5");
        // `fourth` is a reference but `fifth` is a copy, as the & belongs to the first name alone.
        // Both are taken after the command has run; moved above it, `fifth` would show the old
        // state.
        const BreakpointSlot &fourth = slots.entries[3], fifth = slots.entries[4];
        if (std::string_view(command) == "BC") {
            EXPECT_FALSE(fifth.InUse());
            EXPECT_TRUE(fourth.InUse());
        } else {
            EXPECT_EQ(fifth.enabled, std::string_view(command) == "BE");
            EXPECT_EQ(fourth.enabled, std::string_view(command) == "BD");
        }
    }
}

TEST(Breakpoints, ARangeEndsAtItsLastByteAndOnlyThePcLineCountsItsOperands) {
    Rig rig;
    // One-byte NOPs give each address a listing line of its own. From 0FFE the 19 rows reach
    // exactly to 1010, so one screen holds both ends of the range and their neighbours outside it.
    std::fill(rig.machine.memory.begin() + 0x0FF0, rig.machine.memory.begin() + 0x1020, 0xEA);
    rig.Run("B 1000L10");
    rig.Run("L 0FFE");
    for (std::uint16_t address = 0x0FFE; address <= 0x1010; ++address)
        EXPECT_EQ(rig.Mark(address), address >= 0x1000 && address <= 0x100F ? '*' : ' ')
            << std::hex << address;

    // An LDA $2000 at PC is on a breakpoint at 0x2000; the same instruction elsewhere is not.
    rig.Put(0x0300, {0xAD, 0x00, 0x20, 0xAD, 0x00, 0x20});
    rig.Run("B 2000");
    // The listing was moved to 0FFE, so PC is set again to bring 0300 back into view. The range at
    // 1000 holds slot 1, which makes the breakpoint at 2000 number 2.
    rig.Run("R P 300");
    EXPECT_EQ(rig.Mark(0x0300), '#');
    EXPECT_EQ(rig.Mark(0x0303), ' ');
    rig.Run("BD 2");
    EXPECT_EQ(rig.Mark(0x0300), '>') << "a disabled breakpoint colours nothing";
}

TEST(Watches, TheDevicePageIsRefusedEvenWithTheSlotsFull) {
    Rig rig;
    const auto& watches = rig.debugger.Engine().WatchSlots();
    rig.Run("W 1 2 3 4");
    // Leaves one slot free for 5; then 6 meets full slots and is passed over in silence.
    rig.Run("W 5 6");
    EXPECT_EQ(rig.Line(1), "W 5 6") << "this W filled a slot: the address after it is skipped silently";
    rig.Run("WC 5");
    // The 5 takes the last slot, yet A005 is still refused by its own message. In the command
    // after it no slot is free from the start, and then the message about full slots comes first.
    rig.Run("W 5 A005");
    EXPECT_EQ(watches.entries[4], 5);
    EXPECT_EQ(rig.Line(1), " !* You may not watch an I/O location.") << "tested with no slot left";
    rig.Run("W A005");
    EXPECT_EQ(rig.Line(1), " !* All watch slots are currently in use.");
}

TEST(Stepping, GoRunsItsFirstStepAndStopsAtZeroForANameThatIsNoSymbol) {
    const struct {
        // The stop address is not tested before the first step. G 0300 therefore goes round
        // through 0000 and back with X at 1, while G 0301 stops right after the INX.
        const char* line;
        std::uint16_t pc;
        std::uint8_t x;
    } cases[] = {
        {"G 0300", 0x0300, 1}, // from its own target: once round the loop
        {"G NOWHERE", 0x0000, 1},
        {"G ", 0x0000, 1}, // an empty argument finds no symbol either
        {"G 0301", 0x0301, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Rig rig;
        rig.Put(0x0300, {0xE8, 0x4C, 0x00, 0x00}); // INX / JMP $0000
        rig.Put(0x0000, {0x4C, 0x00, 0x03});       // JMP $0300
        rig.machine.state.X = 0;
        rig.Run(c.line);
        // The longest of these runs needs three steps, so 20 turns are ample; a missed stop would
        // show as a run still stepping.
        rig.Finish(20);
        EXPECT_FALSE(rig.debugger.Stepping());
        EXPECT_EQ(rig.machine.state.PC, c.pc);
        EXPECT_EQ(rig.machine.state.X, c.x);
    }
}

TEST(Stepping, CountedAndTargetedRunsStopAtBreakpointsToo) {
    // Both runs would go past 0305 on their own: the loop takes seven steps to reach it and T has
    // 20, and 0308 lies behind the STA. Only the breakpoint can hold them there.
    for (const char* run : {"T 20", "G 0308"}) {
        SCOPED_TRACE(run);
        Rig rig;
        rig.Put(0x0300, CountingLoop);
        rig.Run("B 0305");
        rig.Run(run);
        rig.Finish();
        EXPECT_EQ(rig.machine.state.PC, 0x0305);
        EXPECT_EQ(rig.machine.state.X, 0);
        EXPECT_EQ(rig.machine.memory[0x0200], 0) << "the store on the breakpoint has not run";
    }
}

TEST(Files, ATraceLineShowsTheWatchesInUseInSlotOrderInUpperCase) {
    Rig rig;
    rig.Put(0x0300, {0xEA});
    rig.Put(0x001A, {0xCD});
    rig.Put(0x00BE, {0xEF});
    rig.Run("W 10 BE 1A");
    // Frees the first slot. The two watches left appear in slot order, BE before 1A, and not by
    // address, and the freed one leaves no gap in the trace line.
    rig.Run("WC 1");
    rig.Run("TF");
    rig.Run("T");
    rig.debugger.Leave();
    EXPECT_EQ(rig.Read("Trace.txt"), "0300  EA                NOP              a=00 x=00 y=00 sp=1ff "
                                     "ps=..R..... clk=02 00BE:EF 001A:CD \n");
}

TEST(Files, EachProfileCoversTheStepsSinceTheLastOneLowestOpcodeFirstAmongEquals) {
    Rig rig;
    rig.Put(0x0300, {0xEA, 0xEA, 0xE8, 0xEA, 0xE8}); // NOP / NOP / INX / NOP / INX
    rig.Run("T");
    rig.debugger.Leave();
    EXPECT_EQ(rig.Read("Profile.txt"), "") << "no profile before PRO";
    // PRO starts the counting from zero, so the NOP stepped before it is missing from the file.
    // The two steps after it tie at one each, and E8 goes before EA.
    rig.Run("PRO");
    rig.Run("T 2");
    rig.Finish();
    rig.debugger.Leave();
    EXPECT_EQ(rig.Read("Profile.txt"), "        1  E8  INX\n        1  EA  NOP\n")
        << "the step before PRO is not counted";
    // Profiling stays on after a profile is written, but its counts start afresh. The new file
    // replaces the old one and holds just the NOP at 0303.
    rig.debugger.Enter();
    rig.Run("T");
    rig.debugger.Leave();
    EXPECT_EQ(rig.Read("Profile.txt"), "        1  EA  NOP\n") << "nor the ones the last profile counted";
}

TEST(Screen, TheOperandRowsShowThePointerAndTheEffectiveAddress) {
    const struct {
        std::initializer_list<std::uint8_t> instruction; // at PC 0x0300
        const char* what;
        const char *pointer, *content, *effective, *value;
    } cases[] = {
        {{0xBD, 0x00, 0x10}, "LDA $1000,X", "1000", "", "1005", "3C"},
        {{0xBD, 0x00, 0xA0}, "LDA $A000,X", "A000", "", "A005", "io page"},
        {{0xB1, 0x80}, "LDA ($80),Y", "0080", "1000", "1007", "4D"},
        {{0xB2, 0x82}, "LDA ($82)", "0082", "A005", "A005", "io page"},
        {{0x6C, 0x80, 0x00}, "JMP ($0080)", "0080", "1000", "", ""},
        {{0x8D, 0x10, 0xA0}, "STA $A010", "", "", "A010", "io page"},
        {{0xA5, 0x80}, "LDA $80", "", "", "0080", "00"},
        {{0xA9, 0x44}, "LDA #$44", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        // Two pointers, low byte first: 0x1000 at $80 and 0xA005 at $82. With X at 5 and Y at 7
        // the indexed loads read 1005 and 1007, which the next line fills with 3C and 4D.
        rig.Put(0x0080, {0x00, 0x10, 0x05, 0xA0});
        rig.Put(0x1005, {0x3C, 0x00, 0x4D});
        rig.Put(0x0300, c.instruction);
        rig.machine.state.X = 5;
        rig.machine.state.Y = 7;
        rig.debugger.Enter();
        // Row 10 shows the pointer or base address and what the pointer holds, row 11 the
        // effective address and its byte. For the device page the text "io page" stands in place
        // of a value.
        EXPECT_EQ(rig.Item(10, 356)->text, c.pointer);
        EXPECT_EQ(rig.Item(10, 396)->text, c.content);
        EXPECT_EQ(rig.Item(11, 356)->text, c.effective);
        EXPECT_EQ(rig.Item(11, 396)->text, c.value);
    }
}

TEST(Screen, EveryRowAndPanelInItsPlace) {
    Rig rig;
    // LDA, STA and BNE are of different lengths, so the listing must find the right starts before
    // PC, and the breakpoint range 0305-0307 covers two lines. The bytes put below fill the stack,
    // the watches and the memory panel, which straddles the border of the device page.
    rig.Put(0x0300, {0xA9, 0x41, 0x8D, 0x00, 0x02, 0xD0, 0xF9, 0xEA});
    rig.Put(0x01FC, {0x11, 0x22, 0x33, 0x44});
    rig.Put(0x9FFC, {0x01, 0x02, 0x03, 0x04});
    rig.Put(0x0010, {0xAB});
    rig.Put(0x001F, {0x0C});
    MachineState& state = rig.machine.state;
    state.PC = 0x0302;
    state.S = 0x01FB;
    state.A = 0x41;
    state.X = 0x05;
    state.Y = 0xFF;
    state.P = flag::N | flag::R | flag::C;
    rig.debugger.Enter();
    // The order decides what the screen shows. WC 1 frees the first watch slot and the next W puts
    // 10 back into it before A005 is refused. Only the last five lines of the command area remain
    // visible, the empty input line among them.
    for (const char* line : {"B 0305L3 0400", "BD 2", "W 10 1F", "WC 1", "W 10 A005", "D 9FFC"})
        rig.Run(line);
    // The stack from S + 1 up to 01FF; the operand of STA $0200; N, R and C set; the memory panel
    // naming the device page; a message without its prompt.
    EXPECT_EQ(rig.ScreenText(),
              " 02F8  00                BRK                      01FC  11       Breakpoints\n"
              " 02F9  00                BRK                      01FD  22       1: 0305-0307\n"
              " 02FA  00                BRK                      01FE  33       2: 0400\n"
              " 02FB  00                BRK                      01FF  44\n"
              " 02FC  00                BRK\n"
              " 02FD  00                BRK\n"
              " 02FE  00                BRK\n"
              " 02FF  00                BRK                                     Watches\n"
              " 0300  A941              LDA  #$41                               1: 0010  AB\n"
              ">0302  8D0002            STA  $0200                              2: 001F  0C\n"
              "*0305  D0F9              BNE  $300\n"
              "*0307  EA                NOP                      0200  00\n"
              " 0308  00                BRK\n"
              " 0309  00                BRK                      A     41\n"
              " 030A  00                BRK                      X     05       Mem at 9FFC\n"
              " 030B  00                BRK                      Y     FF       01 02 03 04\n"
              " 030C  00                BRK                      PC    0302     IO IO IO IO\n"
              " 030D  00                BRK                      SP    01FB     IO IO IO IO\n"
              " 030E  00                BRK                      N .R. ...C     IO IO IO IO\n"
              ">WC 1\n"
              ">W 10 A005\n"
              "!* You may not watch an I/O location.\n"
              ">D 9FFC\n"
              ">\n");
    // What the text cannot show: the colours.
    const struct {
        int row, left;
        Rgb colour, background;
    } colours[] = {
        {9, 0, color::Navy, color::LightGrey}, // the PC line
        {10, 0, color::Yellow, color::Navy},   // a line on a breakpoint
        {0, 456, color::Navy, color::Teal},    // a panel's title
        {1, 456, color::Yellow, color::Teal},  // an enabled breakpoint
        {2, 456, color::Navy, color::Teal},    // a disabled one
        {8, 456, color::Navy, color::Teal},    // a watched address
        {8, 520, color::Maroon, color::Teal},  // its byte
        {13, 396, color::Maroon, color::Teal}, // a register's value
        {15, 456, color::Maroon, color::Teal}, // memory
    };
    for (const auto& c : colours) {
        const ScreenItem* item = rig.Item(c.row, c.left);
        // Asserted because the lines below read through the pointer, and Item returns null when
        // nothing starts at exactly that place.
        ASSERT_NE(item, nullptr) << c.row << " " << c.left;
        EXPECT_EQ(item->colour, c.colour) << c.row << " " << c.left;
        EXPECT_EQ(item->background, c.background) << c.row << " " << c.left;
    }
    // Eight flag cells, 9 pixels apart, run from bit 7 on the left to bit 0. With N, R and C set,
    // cells 0, 2 and 7 are maroon and the others navy.
    for (int cell = 0; cell < 8; ++cell)
        EXPECT_EQ(rig.Item(18, 356 + 9 * cell)->colour,
                  (state.P >> (7 - cell)) & 1 ? color::Maroon : color::Navy)
            << cell;
}

TEST(Files, TraceFilesTakeTheirNameAndReplaceTheOneBefore) {
    Rig rig;
    rig.Put(0x0300, {0xEA, 0xEA});
    rig.folder.Write("RUN.TXT", "old");
    rig.Run("TF RUN.TXT");
    rig.Run("T");
    // A second TF ends the first trace and opens another under the default name, so each file gets
    // just the one step taken while it was open.
    rig.Run("TF");
    rig.Run("T");
    rig.debugger.Leave();
    EXPECT_EQ(rig.Read("RUN.TXT").substr(0, 6), "0300  ");
    // The first newline is also the last character only if the file holds a single line, which
    // rules out both leftover text and a second traced step.
    EXPECT_EQ(rig.Read("RUN.TXT").find('\n'), rig.Read("RUN.TXT").size() - 1)
        << "one line, the old text gone";
    EXPECT_EQ(rig.Read("Trace.txt").substr(0, 6), "0301  ");
}

} // namespace
} // namespace corvel
