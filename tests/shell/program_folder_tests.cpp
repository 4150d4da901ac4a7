// Choosing the program folder: a folder given on the command line, the executable's own folder for
// a build tree, and the user's data folder for an installed program, given the installed files it
// lacks.
#include "corvel/shell/files.h"
#include "shell_fakes.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace corvel {
namespace {

namespace fs = std::filesystem;

// Builds a small installed program in a temporary folder, and has ChooseProgramFolder decide from
// it where the program keeps its files. The sources name the executable, the data folder and the
// home folder, all below that temporary root, so the real ones of whoever runs the tests play no
// part. Each test changes the sources or the tree, calls ChooseProgramFolder and checks both its
// answer and what it left on disk. GoogleTest makes a new fixture for each test, so nothing
// carries over between them.
class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest() {
        fs::create_directories(root.Path() / "usr/bin");
        fs::create_directories(root.Path() / "usr/share/corvel");
        root.Write("usr/bin/corvel", "program");
        root.Write("usr/share/corvel/corvel.rom", "firmware");
        root.Write("usr/share/corvel/corvel.sym", "symbols");
        root.Write("usr/share/corvel/corvel.dbg", "debug information");
        root.Write("usr/share/corvel/monitor.s", "source");
        root.Write("usr/share/corvel/HELLO.RAM", "demo");
        // Lies beside the other installed files but must not be copied: seeding goes by kind of
        // file and does not take the whole folder.
        root.Write("usr/share/corvel/README", "not seeded");
        sources.executablePath = root.Path() / "usr/bin/corvel";
        // This folder does not exist yet; choosing it has to create it.
        sources.xdgDataHome = (root.Path() / "data").string();
        sources.home = (root.Path() / "home").string();
    }
    test::TemporaryFolder root;
    ProgramFolderSources sources;
};

TEST_F(ProgramFolderTest, AChosenFolderWinsAndMustExist) {
    fs::create_directories(root.Path() / "mine");
    // The data and home folders are still set, so this also shows that a chosen folder goes before
    // them.
    sources.chosenFolder = root.Path() / "mine";
    const ProgramFolderChoice choice = ChooseProgramFolder(sources);
    EXPECT_FALSE(choice.error);
    EXPECT_EQ(choice.folder, root.Path() / "mine");
    EXPECT_EQ(ProgramFolder(choice.folder).Resolve("corvel.ini"), (root.Path() / "mine/corvel.ini").string());

    root.Write("plain-file", "x");
    // Two ways to be wrong: a path whose parent is missing too, and a name that exists but is no
    // folder.
    for (const char* wrong : {"mistyped/deeper", "plain-file"}) {
        sources.chosenFolder = root.Path() / wrong;
        const ProgramFolderChoice refused = ChooseProgramFolder(sources);
        EXPECT_TRUE(refused.error) << wrong;
        EXPECT_TRUE(refused.chosenFolderMissing) << wrong;
        EXPECT_TRUE(ChosenFolderProblem(root.Path() / wrong)) << wrong;
    }
    EXPECT_FALSE(fs::exists(root.Path() / "mistyped")) << "nothing is made for a mistyped name";
}

TEST_F(ProgramFolderTest, EachLayoutHasItsFolder) {
    // A build tree (or a copied folder): the program with its files beside it, nothing in ../share.
    fs::create_directories(root.Path() / "build/bin");
    root.Write("build/bin/corvel.rom", "built firmware");
    // Being writable does not settle it alone: the installed program uses the data folder even
    // where its own folder can be written. A build tree uses its own folder only if it is
    // writable; otherwise the data folder is seeded from the files beside the executable, hence
    // "built firmware".
    const struct {
        const char* executable;
        bool writable;
        const char* folder;
        const char* seededFirmware; // what the data folder's corvel.rom holds, if it is used
    } cases[] = {
        {"build/bin/corvel", true, "build/bin", nullptr},
        {"usr/bin/corvel", true, "data/corvel", "firmware"},  // installed, prefix the user can write
        {"usr/bin/corvel", false, "data/corvel", "firmware"}, // installed, read-only prefix
        {"build/bin/corvel", false, "data/corvel", "built firmware"},
    };
    for (const auto& c : cases) {
        // Files already in the data folder are kept, so without this the last case would still
        // find "firmware" from the case before it.
        fs::remove_all(root.Path() / "data");
        sources.executablePath = root.Path() / c.executable;
        // Passed in as a value, so the result does not hang on real permissions, which would not
        // stop a test run as root.
        sources.executableFolderWritable = c.writable;
        const ProgramFolderChoice choice = ChooseProgramFolder(sources);
        EXPECT_FALSE(choice.error) << c.executable;
        EXPECT_EQ(choice.folder, root.Path() / c.folder) << c.executable << " " << c.writable;
        if (c.seededFirmware) {
            EXPECT_EQ(root.Read("data/corvel/corvel.rom"), c.seededFirmware);
        }
    }
}

TEST_F(ProgramFolderTest, AnInstalledProgramUsesTheDataFolderGivenTheFilesItLacks) {
    const ProgramFolderChoice first = ChooseProgramFolder(sources);
    EXPECT_EQ(first.folder, root.Path() / "data/corvel");
    ASSERT_TRUE(first.notice);
    EXPECT_NE(first.notice->find(ProgramFolder(first.folder).Path()), std::string::npos);
    EXPECT_FALSE(first.warning);
    EXPECT_EQ(root.Read("data/corvel/corvel.rom"), "firmware");
    EXPECT_EQ(root.Read("data/corvel/corvel.sym"), "symbols");
    EXPECT_EQ(root.Read("data/corvel/corvel.dbg"), "debug information");
    EXPECT_EQ(root.Read("data/corvel/monitor.s"), "source");
    EXPECT_EQ(root.Read("data/corvel/HELLO.RAM"), "demo");
    EXPECT_FALSE(fs::exists(root.Path() / "data/corvel/README"));

    // The user's own changes stay, and nothing is said again.
    root.Write("data/corvel/HELLO.RAM", "changed");
    const ProgramFolderChoice second = ChooseProgramFolder(sources);
    // The notice belongs to the start that copied files; with nothing lacking there is nothing to
    // tell.
    EXPECT_FALSE(second.notice);
    EXPECT_EQ(root.Read("data/corvel/HELLO.RAM"), "changed");

    // Without XDG_DATA_HOME the folder is under the home folder; without either there is none.
    sources.xdgDataHome.reset();
    EXPECT_EQ(ChooseProgramFolder(sources).folder, root.Path() / "home/.local/share/corvel");
    sources.home.reset();
    EXPECT_TRUE(ChooseProgramFolder(sources).error);
}

TEST_F(ProgramFolderTest, ACopyThatFailsLeavesNothingAndIsTriedAgainAtTheNextStart) {
    // A file size limit stands in for a full disk: a write past 4096 bytes fails.
    root.Write("usr/share/corvel/corvel.rom", std::string(0x8000, '\xEA'));
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
    // with an error instead, which the copying code can then handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit{};
    ::getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const ProgramFolderChoice full = ChooseProgramFolder(sources);
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    // Limit and handler apply to the whole process, so both are put back before the checks. The
    // limit goes first: with the handler back and the limit still low, a long write would end the
    // process.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(full.notice) << "nothing claims the files were copied";
    ASSERT_TRUE(full.warning);
    EXPECT_NE(full.warning->find("corvel.rom"), std::string::npos);
    EXPECT_EQ(full.warning->find("HELLO.RAM"), std::string::npos) << "the small files were copied";
    EXPECT_FALSE(fs::exists(root.Path() / "data/corvel/corvel.rom")) << "no truncated firmware";
    EXPECT_EQ(root.Read("data/corvel/HELLO.RAM"), "demo");
    // The four are corvel.sym, corvel.dbg, monitor.s and HELLO.RAM; a partly written copy under
    // any name would make five.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path() / "data/corvel"), {}), 4)
        << "no temporary left";

    // Files are judged one by one: the four already present do not keep the missing firmware from
    // being copied now. A truncated corvel.rom left behind would have counted as present.
    const ProgramFolderChoice again = ChooseProgramFolder(sources);
    EXPECT_FALSE(again.warning);
    EXPECT_EQ(root.Read("data/corvel/corvel.rom"), std::string(0x8000, '\xEA'));
}

TEST_F(ProgramFolderTest, CommandLineNamesComeFromTheCurrentFolderOrElseTheProgramFolder) {
    const ProgramFolder folder(root.Path() / "usr/share/corvel");
    EXPECT_EQ(folder.ResolveCommandLine("/abs/x.rom"), "/abs/x.rom");
    // The name is not in the folder the tests run from, so the program folder supplies it. An
    // absolute path, as above, is passed through unchanged even though no such file exists.
    EXPECT_EQ(folder.ResolveCommandLine("HELLO.RAM"), (root.Path() / "usr/share/corvel/HELLO.RAM").string());
}

} // namespace
} // namespace corvel
