// The debugger driven by a script through the headless binary: a ca65 firmware whose ld65 label
// file is its symbol file, command lines from a file or standard input, the trace and profile
// files byte for byte, and the debugger screen printed as text.
#include "corvel/test/child_process.h"
#include "corvel/test/temporary_folder.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

const std::string Programs = CORVEL_TEST_PROGRAMS;
const std::string Executable = CORVEL_EXECUTABLE;

class DebuggerScript : public ::testing::Test {
protected:
    test::ChildResult Run(std::vector<std::string> arguments, const std::string& input = "") {
        // These options go in front of the test's own. The cycle limit ends a run whose firmware
        // would loop for ever, and the temporary folder receives its files.
        arguments.insert(arguments.begin(), {"--headless", "--folder", folder.Path().string(), "--rom",
                                             Programs + "/stepper.rom", "--cycles", "100000"});
        return test::RunChild(Executable, arguments, input);
    }
    // The screens printed, in order.
    static std::vector<std::string> Dumps(const std::string& output) {
        std::vector<std::string> dumps;
        for (std::size_t at = output.find("--- debugger ---\n"); at != std::string::npos;
             at = output.find("--- debugger ---\n", at + 1)) {
            const std::size_t end = output.find("--- end ---\n", at);
            // 17 is the length of the opening marker with its newline, so the text starts just
            // behind it. Without an end marker the length wraps to a huge number and substr takes
            // the rest.
            dumps.push_back(output.substr(at + 17, end - at - 17));
        }
        return dumps;
    }
    test::TemporaryFolder folder;
};

TEST_F(DebuggerScript, TraceAndProfileOfARunWithTheLinkersLabels) {
    // The firmware loads X with 3 and counts it down, so G runs seven instructions, LDX and three
    // pairs of DEX and BNE, and stops before the breakpoint at store. T 3 then runs STX, INC and
    // BRA, which makes the ten lines of the trace.
    folder.Write("commands.txt", "PRO\nTF\nW 10\nB store\nG\nT 3\n");
    const test::ChildResult result =
        Run({"--debug-commands", folder.File("commands.txt"), "--dump-debugger"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // Registers and flags are those after the instruction: LDX #$03 already shows x=03. A taken
    // BNE costs 3 clocks, and the last one, which falls through, 2. The 0010:00 at the end is the
    // watched address with its value.
    EXPECT_EQ(folder.Read("Trace.txt"),
              "E000  A203    reset     LDX  #$03        a=00 x=03 y=00 sp=1ff ps=..R..... clk=02 0010:00 \n"
              "E002  CA      count     DEX              a=00 x=02 y=00 sp=1ff ps=..R..... clk=02 0010:00 \n"
              "E003  D0FD              BNE  count       a=00 x=02 y=00 sp=1ff ps=..R..... clk=03 0010:00 \n"
              "E002  CA      count     DEX              a=00 x=01 y=00 sp=1ff ps=..R..... clk=02 0010:00 \n"
              "E003  D0FD              BNE  count       a=00 x=01 y=00 sp=1ff ps=..R..... clk=03 0010:00 \n"
              "E002  CA      count     DEX              a=00 x=00 y=00 sp=1ff ps=..R...Z. clk=02 0010:00 \n"
              "E003  D0FD              BNE  count       a=00 x=00 y=00 sp=1ff ps=..R...Z. clk=02 0010:00 \n"
              "E005  8610    store     STX  $10         a=00 x=00 y=00 sp=1ff ps=..R...Z. clk=03 0010:00 \n"
              "E007  E611              INC  $11         a=00 x=00 y=00 sp=1ff ps=..R..... clk=05 0010:00 \n"
              "E009  80F5              BRA  reset       a=00 x=00 y=00 sp=1ff ps=..R..... clk=03 0010:00 \n");
    // The most frequent instructions come first and equal counts are in opcode order, 80 before 86
    // before A2. The counts add up to the trace's ten.
    EXPECT_EQ(folder.Read("Profile.txt"), "        3  CA  DEX\n"
                                          "        3  D0  BNE\n"
                                          "        1  80  BRA\n"
                                          "        1  86  STX\n"
                                          "        1  A2  LDX\n"
                                          "        1  E6  INC\n");

    const std::vector<std::string> dumps = Dumps(result.output);
    ASSERT_EQ(dumps.size(), 2u) << result.output;
    // After the last line: PC back at reset, the breakpoint, the watch and the command lines.
    const std::string& screen = dumps[0];
    // In the listing > marks the instruction at PC and * a breakpoint.
    EXPECT_NE(screen.find(">E000  A203    reset     LDX  #$03"), std::string::npos) << screen;
    EXPECT_NE(screen.find("*E005  8610    store     STX  $10"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Breakpoints\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("1: E005\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("1: 0010  00\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("PC    E000"), std::string::npos) << screen;
    // The compared tail is 11 characters long: the last two command lines and an empty prompt.
    EXPECT_EQ(screen.substr(screen.size() - 11), "\n>G\n>T 3\n>\n") << screen;
    // At the end the machine ran on after the debugger was left.
    EXPECT_NE(dumps[1], screen);
}

TEST_F(DebuggerScript, CommandLinesFromStandardInputStartWhereTheMachineArrives) {
    // The machine runs the countdown loop freely and enters the debugger at store. T 2 then
    // executes STX and INC, so PC stands on the BRA at E009.
    const test::ChildResult result =
        Run({"--debug-at", "E005", "--debug-commands", "-", "--dump-debugger"}, "T 2\n");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const std::vector<std::string> dumps = Dumps(result.output);
    ASSERT_EQ(dumps.size(), 2u) << result.output;
    EXPECT_NE(dumps[0].find(">E009  80F5              BRA  reset"), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[0].find("X     00"), std::string::npos) << "the loop ran before the debugger came";
}

} // namespace
} // namespace corvel
