// The BP, WR and WW entries through the debugger's commands and the engine: made, refused with the
// fault's position on the line, listed with hit counts, deleted, and firing in the debugger's
// stepping runs (batched, traced and single steps) with the line that names them.
#include "corvel/debugger/debugger.h"
#include "corvel/test/fake_host.h"

#include <gtest/gtest.h>
#include <memory>

namespace corvel {
namespace {

class NoFiles final : public DebuggerFiles {
public:
    bool WriteWhole(const std::string&, std::string_view) override { return true; }
    FileHandle Create(const std::string&) override { return FileHandle(std::fopen("/dev/null", "w")); }
};

// A loop counting in X, storing it at 0x0400 and reading 0x0410:
//   0300 LDX #0 / 0302 INX / 0303 STX $0400 / 0306 LDA $0410 / 0309 JMP $0302
struct WatchRig {
    WatchRig() {
        const std::uint8_t program[] = {0xA2, 0x00, 0xE8, 0x8E, 0x00, 0x04,
                                        0xAD, 0x10, 0x04, 0x4C, 0x02, 0x03};
        std::copy(std::begin(program), std::end(program), machine.memory.begin() + 0x0300);
        machine.memory[0x0410] = 0x77;
        machine.state.PC = 0x0300;
        debugger.Enter();
    }
    DebuggerResult Run(std::string_view line) { return debugger.Submit(line); }
    const std::string& Line(std::size_t index) const { return debugger.Commands().Line(index); }
    // The lines of the long result in view (BL's list).
    const std::vector<std::string>& ViewLines() const { return debugger.LongResult().Lines(); }
    // Stepper turns until the run ends (a bound keeps a wrong test from hanging).
    void Finish() {
        for (int turn = 0; debugger.Stepping() && turn < 10000; ++turn)
            debugger.StepperTurn(64);
    }

    test::FakeHost host;
    std::unique_ptr<Computer> computer = std::make_unique<Computer>(host.Interfaces());
    Machine& machine = computer->machine;
    NoFiles files;
    Debugger debugger{*computer, files};
    DebugEngine& engine = debugger.Engine();
};

TEST(WatchCommands, AConditionalBreakpointStopsAGoRunOnlyWhereItsConditionHolds) {
    WatchRig rig;
    rig.Run("BP 302 IF X == 5");
    EXPECT_EQ(rig.Line(1), " BP 1 set at 0302");
    rig.Run("G");
    rig.Finish();
    EXPECT_EQ(rig.machine.state.PC, 0x0302);
    EXPECT_EQ(rig.machine.state.X, 5);
    EXPECT_EQ(rig.engine.LastStop(), StopReason::Entry);
    EXPECT_EQ(rig.Line(1), " Stopped by BP 1 at 0302");
    // Going on from the breakpoint passes it: the next stop is where the condition holds again.
    rig.Run("R X 9");
    rig.Run("BP 306 IF X == 0B");
    rig.Run("G");
    rig.Finish();
    EXPECT_EQ(rig.machine.state.PC, 0x0306);
    EXPECT_EQ(rig.machine.state.X, 0x0B);
    EXPECT_EQ(rig.Line(1), " Stopped by BP 2 at 0306");
    rig.Run("BL");
    EXPECT_EQ(rig.ViewLines(),
              (std::vector<std::string>{"1 BP 0302 IF X == 5  hits 1", "2 BP 0306 IF X == 0B  hits 1"}));
}

TEST(WatchCommands, WatchesStopAfterTheAccessAndNameTheAddressTheValueAndTheInstruction) {
    const struct {
        const char* traceCommand; // a traced run steps one instruction at a time
    } kinds[] = {{""}, {"TF"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.traceCommand);
        WatchRig rig;
        if (*kind.traceCommand) rig.Run(kind.traceCommand);
        rig.Run("WW 3F0L20 IF VALUE == 3");
        rig.Run("G");
        rig.Finish();
        EXPECT_EQ(rig.Line(1), " Stopped by WW 1: 0400 written with 03 at 0303");
        EXPECT_EQ(rig.machine.state.PC, 0x0306) << "the write was made";
        EXPECT_EQ(rig.machine.memory[0x0400], 3);
        ASSERT_TRUE(rig.engine.LastFired());
        EXPECT_TRUE(rig.engine.LastFired()->write);

        rig.Run("BK 1");
        rig.Run("WR 410 IF X == 5 && A == VALUE");
        rig.Run("G");
        rig.Finish();
        // The condition is asked after the instruction: A has the byte the read loaded.
        EXPECT_EQ(rig.Line(1), " Stopped by WR 2: 0410 read as 77 at 0306");
        EXPECT_EQ(rig.machine.state.PC, 0x0309);
        EXPECT_EQ(rig.machine.state.X, 5);
    }
}

TEST(WatchCommands, StepsNoticeAWatchToo) {
    WatchRig rig;
    rig.Run("WW 400");
    rig.Run("T 10");
    rig.Finish();
    EXPECT_EQ(rig.engine.LastStop(), StopReason::Entry);
    EXPECT_EQ(rig.machine.state.PC, 0x0306);
    EXPECT_EQ(rig.Line(1), " Stopped by WW 1: 0400 written with 01 at 0303");
}

TEST(WatchCommands, FaultsAreNamedWithTheirPositionOnTheLine) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"BP 300 IF (A+1", " !* Expression: ')' expected at 15"},
        {"BP NOWHERE", " !* Expression: unknown name NOWHERE at 4"},
        {"BP 300 IF VALUE==1", " !* Expression: VALUE is known only in a WR or WW condition at 11"},
        {"BP 300 IF", " !* Expression: condition expected after IF at 10"},
        {"WR", " !* Expression: address expected at 3"},
        {"WW 400L0", " !* Expression: the length must be 1 or more at 8"},
        {"WW 400L(1", " !* Expression: ')' expected at 10"},
        {"WW 400 IF VALUE = 1", " !* Expression: '==' expected at 17"},
        {"BK", " !* Which entries? BK n ... or BK *"},
        {"BK 7 X", " !* No such entry: 7 X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WatchRig rig;
        rig.Run(c.line);
        EXPECT_EQ(rig.Line(1), c.message);
        EXPECT_TRUE(rig.engine.Entries().empty());
    }
}

TEST(WatchCommands, RangesTakeNamesExpressionsAndLengths) {
    WatchRig rig;
    rig.engine.AddSymbols(SymbolTable{{{0x0400, "COUNT"}, {0x0500, "CELL1"}}});
    rig.Run("WW COUNT+10L4");
    rig.Run("WR CELL1");         // a name with an L in it stays a name
    rig.Run("WW FFF0L100");      // a range never passes 0xFFFF
    rig.Run("BP");               // at PC
    rig.Run("BP [FFFC].W IF C"); // an address read from memory
    const auto& entries = rig.engine.Entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].address, 0x0410);
    EXPECT_EQ(entries[0].length, 4u);
    EXPECT_EQ(entries[1].address, 0x0500);
    EXPECT_EQ(entries[1].length, 1u);
    EXPECT_EQ(entries[2].length, 0x10u);
    EXPECT_EQ(entries[3].address, 0x0300);
    EXPECT_EQ(entries[4].address, rig.machine.ReadWord(0xFFFC));
    rig.Run("BK 2 4");
    rig.Run("BL");
    EXPECT_EQ(rig.ViewLines(), (std::vector<std::string>{"1 WW 0410L0004  hits 0", "3 WW FFF0L0010  hits 0",
                                                         "5 BP 0000 IF C  hits 0"}));
}

TEST(WatchEngine, EntriesOfTheAdapterAndTheCommandsLiveSideBySide) {
    WatchRig rig;
    const EntryAdded refused =
        rig.engine.AddEntry({EntryKind::Breakpoint, 0x0302, 1, "X == (1", EntryOwner::Adapter});
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->Text(), "')' expected at 8") << "the position counts in the condition text";
    const EntryAdded adapter =
        rig.engine.AddEntry({EntryKind::AccessWatch, 0x0410, 1, "", EntryOwner::Adapter, false});
    ASSERT_FALSE(adapter.error);
    rig.Run("BP 302");
    rig.Run("BK *"); // the debugger's own go, the adapter's stay
    ASSERT_EQ(rig.engine.Entries().size(), 1u);
    EXPECT_EQ(rig.engine.Entries()[0].number, adapter.number);
    rig.Run("BL");
    EXPECT_EQ(rig.ViewLines(), std::vector<std::string>{"1 WA 0410  hits 0 (debug adapter)"});
    rig.Run("G");
    rig.Finish();
    ASSERT_TRUE(rig.engine.LastFired());
    EXPECT_EQ(rig.engine.LastFired()->number, adapter.number);
    EXPECT_EQ(rig.engine.LastFired()->value, 0x77);
    EXPECT_FALSE(rig.engine.LastFired()->write);
    EXPECT_TRUE(rig.engine.RemoveEntry(adapter.number));
    EXPECT_FALSE(rig.engine.RemoveEntry(adapter.number));

    // An entry that logs counts its hits and never stops the run.
    const EntryAdded logging =
        rig.engine.AddEntry({EntryKind::Breakpoint, 0x0302, 1, "", EntryOwner::Adapter, true});
    rig.Run("G 309");
    rig.Finish();
    EXPECT_EQ(rig.engine.LastStop(), StopReason::StopAddress);
    EXPECT_EQ(rig.engine.Entries()[0].hits, 1u);
    EXPECT_EQ(rig.engine.EntryList().TakeLogged().size(), 1u);
    EXPECT_TRUE(rig.engine.RemoveEntry(logging.number));
}

} // namespace
} // namespace corvel
