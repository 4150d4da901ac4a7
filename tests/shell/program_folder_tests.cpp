// Choosing the program folder: a folder given on the command line, the executable's own folder,
// and the user's data folder for an installed program, seeded once with the installed files.
#include "corvel/shell/files.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

namespace fs = std::filesystem;

class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest() {
        fs::create_directories(root.Path() / "usr/bin");
        fs::create_directories(root.Path() / "usr/share/corvel");
        root.Write("usr/bin/corvel", "program");
        root.Write("usr/share/corvel/corvel.rom", "firmware");
        root.Write("usr/share/corvel/corvel.sym", "symbols");
        root.Write("usr/share/corvel/HELLO.RAM", "demo");
        root.Write("usr/share/corvel/README", "not seeded");
        sources.executablePath = root.Path() / "usr/bin/corvel";
        sources.xdgDataHome = (root.Path() / "data").string();
        sources.home = (root.Path() / "home").string();
    }
    test::TemporaryFolder root;
    ProgramFolderSources sources;
};

TEST_F(ProgramFolderTest, AChosenFolderWinsAndIsMadeWhenMissing) {
    sources.chosenFolder = root.Path() / "mine/deeper";
    const ProgramFolderChoice choice = ChooseProgramFolder(sources);
    EXPECT_FALSE(choice.error);
    EXPECT_EQ(choice.folder, root.Path() / "mine/deeper");
    EXPECT_TRUE(fs::is_directory(choice.folder));
    EXPECT_EQ(ProgramFolder(choice.folder).Resolve("corvel.ini"),
              (root.Path() / "mine/deeper/corvel.ini").string());

    root.Write("plain-file", "x");
    sources.chosenFolder = root.Path() / "plain-file";
    EXPECT_TRUE(ChooseProgramFolder(sources).error);
}

TEST_F(ProgramFolderTest, AWritableExecutableFolderIsTheProgramFolder) {
    sources.executableFolderWritable = true;
    const ProgramFolderChoice choice = ChooseProgramFolder(sources);
    EXPECT_EQ(choice.folder, root.Path() / "usr/bin");
    EXPECT_FALSE(choice.notice);
}

TEST_F(ProgramFolderTest, AnInstalledProgramUsesTheDataFolderSeededOnceWithItsFiles) {
    const ProgramFolderChoice first = ChooseProgramFolder(sources);
    EXPECT_EQ(first.folder, root.Path() / "data/corvel");
    ASSERT_TRUE(first.notice);
    EXPECT_NE(first.notice->find(ProgramFolder(first.folder).Path()), std::string::npos);
    EXPECT_EQ(root.Read("data/corvel/corvel.rom"), "firmware");
    EXPECT_EQ(root.Read("data/corvel/corvel.sym"), "symbols");
    EXPECT_EQ(root.Read("data/corvel/HELLO.RAM"), "demo");
    EXPECT_FALSE(fs::exists(root.Path() / "data/corvel/README"));

    // The user's own changes stay, and nothing is said again.
    root.Write("data/corvel/HELLO.RAM", "changed");
    const ProgramFolderChoice second = ChooseProgramFolder(sources);
    EXPECT_FALSE(second.notice);
    EXPECT_EQ(root.Read("data/corvel/HELLO.RAM"), "changed");

    // Without XDG_DATA_HOME the folder is under the home folder; without either there is none.
    sources.xdgDataHome.reset();
    EXPECT_EQ(ChooseProgramFolder(sources).folder, root.Path() / "home/.local/share/corvel");
    sources.home.reset();
    EXPECT_TRUE(ChooseProgramFolder(sources).error);
}

TEST_F(ProgramFolderTest, CommandLineNamesComeFromTheCurrentFolderOrElseTheProgramFolder) {
    const ProgramFolder folder(root.Path() / "usr/share/corvel");
    EXPECT_EQ(folder.ResolveCommandLine("/abs/x.rom"), "/abs/x.rom");
    EXPECT_EQ(folder.ResolveCommandLine("HELLO.RAM"), (root.Path() / "usr/share/corvel/HELLO.RAM").string());
}

} // namespace
} // namespace corvel
