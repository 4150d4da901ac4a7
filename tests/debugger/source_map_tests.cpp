// The source map of the debug information: which line an address belongs to when several lines'
// code holds it, later information over earlier, a line's text from its file found beside the
// debug information, a file's line found by its name in the ways a user types it, and the labels
// the debug information gives the symbol table.
#include "corvel/debugger/source_map.h"
#include "corvel/test/temporary_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace corvel {
namespace {

// A C program's debug information, CODE at 0x0200: the C line main.c:5 (type=1) holds
// 0x0200-0x0209 in two spans; the compiler's assembler lines main.s:20 and :21 hold 0x0200-0x0203
// and 0x0204-0x020F; a macro body line (type=2) of macros.inc:3 holds 0x0210-0x0213 and, called
// from count.s:8, 0x0210-0x0217; count.s:9 holds 0x0218 alone, and util/main.c:2 0x0220.
DebugInfo CProgram(std::uint32_t codeStart = 0x0200) {
    const std::string text = "version\tmajor=2,minor=0\n"
                             "file\tid=0,name=\"main.c\",size=1,mtime=0,mod=0\n"
                             "file\tid=1,name=\"main.s\",size=1,mtime=0,mod=0\n"
                             "file\tid=2,name=\"macros.inc\",size=1,mtime=0,mod=1\n"
                             "file\tid=3,name=\"count.s\",size=1,mtime=0,mod=1\n"
                             "file\tid=4,name=\"util/main.c\",size=1,mtime=0,mod=2\n"
                             "line\tid=0,file=0,line=5,type=1,span=0+1\n"
                             "line\tid=1,file=1,line=20,span=2\n"
                             "line\tid=2,file=1,line=21,span=3\n"
                             "line\tid=3,file=2,line=3,type=2,count=1,span=4\n"
                             "line\tid=4,file=3,line=8,span=5\n"
                             "line\tid=5,file=3,line=9,span=6\n"
                             "line\tid=6,file=4,line=2,type=1,span=7\n"
                             "line\tid=7,file=3,line=30\n"
                             "mod\tid=0,name=\"main.o\",file=0\n"
                             "mod\tid=1,name=\"count.o\",file=3\n"
                             "mod\tid=2,name=\"util.o\",file=4\n"
                             "seg\tid=0,name=\"CODE\",start=" +
                             std::to_string(codeStart) +
                             ",size=0x40,addrsize=absolute,type=ro\n"
                             "span\tid=0,seg=0,start=0,size=4\n"
                             "span\tid=1,seg=0,start=6,size=4\n"
                             "span\tid=2,seg=0,start=0,size=4\n"
                             "span\tid=3,seg=0,start=4,size=12\n"
                             "span\tid=4,seg=0,start=16,size=4\n"
                             "span\tid=5,seg=0,start=16,size=8\n"
                             "span\tid=6,seg=0,start=24,size=1\n"
                             "span\tid=7,seg=0,start=32,size=2\n";
    DebugInfoRead read = ReadDebugInfoText(text);
    EXPECT_TRUE(read.info) << read.error;
    return std::move(*read.info);
}

struct Placed {
    std::string file;
    std::uint32_t line;
};

std::optional<Placed> At(const SourceMap& map, std::uint16_t address) {
    const std::optional<SourceLine> line = map.LineAt(address);
    if (!line) return std::nullopt;
    return Placed{map.FileName(line->file), line->line};
}

TEST(SourceMap, AnAddressBelongsToTheBestLineThatHoldsIt) {
    SourceMap map;
    EXPECT_TRUE(map.Empty());
    map.Add(CProgram(), "/work/main.dbg");
    EXPECT_FALSE(map.Empty());
    const struct {
        std::uint16_t address;
        const char* file; // none: no line
        std::uint32_t line;
    } cases[] =
        {
            {0x0200, "main.c", 5},                          // C over assembler
            {0x0203, "main.c", 5},  {0x0204, "main.s", 21}, // between the C line's spans: the assembler line
            {0x0206, "main.c", 5},  {0x020A, "main.s", 21},
            {0x0210, "count.s", 8}, // the line that calls the macro over the macro's body
            {0x0217, "count.s", 8}, {0x0218, "count.s", 9},
            {0x0219, nullptr, 0},   {0x0220, "util/main.c", 2},
            {0x01FF, nullptr, 0},
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<Placed> placed = At(map, c.address);
        ASSERT_EQ(placed.has_value(), c.file != nullptr);
        if (!c.file) continue;
        EXPECT_EQ(placed->file, c.file);
        EXPECT_EQ(placed->line, c.line);
    }
}

TEST(SourceMap, ALineIsFoundByTheNameAUserTypes) {
    SourceMap map;
    map.Add(CProgram(), "/work/main.dbg");
    const auto addresses = [&](std::string_view file, std::uint32_t line) {
        return map.LineAddresses(file, line);
    };
    // Two spans, lowest first.
    EXPECT_EQ(addresses("main.c", 5), (std::vector<AddressRange>{{0x0200, 4}, {0x0206, 4}}));
    EXPECT_EQ(addresses("MAIN.C", 5), (std::vector<AddressRange>{{0x0200, 4}, {0x0206, 4}}));
    // A line's spans that touch or overlap are one range.
    EXPECT_EQ(addresses("count.s", 8), (std::vector<AddressRange>{{0x0210, 8}}));
    // By the last parts of a name; the whole name wins over a name that ends in it.
    EXPECT_EQ(addresses("util/main.c", 2), (std::vector<AddressRange>{{0x0220, 2}}));
    EXPECT_TRUE(addresses("main.c", 2).empty());
    EXPECT_EQ(addresses("MAIN.C", 2), std::vector<AddressRange>{}) << "main.c is there by its whole name";
    // No code on the line, no such line, no such file, a part of a name that is no whole part.
    EXPECT_TRUE(addresses("count.s", 30).empty());
    EXPECT_TRUE(addresses("count.s", 7).empty());
    EXPECT_TRUE(addresses("other.c", 5).empty());
    EXPECT_TRUE(addresses("ain.c", 5).empty());

    // A line without code leads to the next that has some, in the file the name finds.
    EXPECT_EQ(map.LineWithCode("count.s", 1), 8u);
    EXPECT_EQ(map.LineWithCode("count.s", 9), 9u);
    EXPECT_EQ(map.LineWithCode("count.s", 10), std::nullopt) << "line 30 has no code";
    EXPECT_EQ(map.LineWithCode("main.c", 3), 5u) << "not util/main.c's line 2";
    EXPECT_EQ(map.LineWithCode("other.c", 1), std::nullopt);
}

TEST(SourceMap, ANameThatFitsTwoFilesChoosesNeither) {
    const std::string text = "version\tmajor=2,minor=0\n"
                             "file\tid=0,name=\"a/x.c\",size=1,mtime=0,mod=0\n"
                             "file\tid=1,name=\"b/x.c\",size=1,mtime=0,mod=0\n"
                             "line\tid=0,file=0,line=1,type=1,span=0\n"
                             "line\tid=1,file=1,line=1,type=1,span=1\n"
                             "mod\tid=0,name=\"x.o\",file=0\n"
                             "seg\tid=0,name=\"CODE\",start=0x300,size=2,addrsize=absolute,type=ro\n"
                             "span\tid=0,seg=0,start=0,size=1\n"
                             "span\tid=1,seg=0,start=1,size=1\n";
    SourceMap map;
    map.Add(*ReadDebugInfoText(text).info, "x.dbg");
    EXPECT_TRUE(map.LineAddresses("x.c", 1).empty());
    EXPECT_EQ(map.LineAddresses("b/x.c", 1), (std::vector<AddressRange>{{0x0301, 1}}));
}

TEST(SourceMap, AnAddressIsInTheInnermostNamedScopeThatHoldsIt) {
    // A module's outermost scope (no name), _main over 0x0300-0x030F, a .proc inner within it over
    // 0x0304-0x0307, an unnamed .scope and a struct that hold code but name no routine.
    const std::string text = "version\tmajor=2,minor=0\n"
                             "mod\tid=0,name=\"x.o\",file=0\n"
                             "file\tid=0,name=\"x.c\",size=1,mtime=0,mod=0\n"
                             "seg\tid=0,name=\"CODE\",start=0x300,size=0x20,addrsize=absolute,type=ro\n"
                             "span\tid=0,seg=0,start=0,size=32\n"
                             "span\tid=1,seg=0,start=0,size=16\n"
                             "span\tid=2,seg=0,start=4,size=4\n"
                             "span\tid=3,seg=0,start=16,size=4\n"
                             "scope\tid=0,name=\"\",mod=0,size=32,span=0\n"
                             "scope\tid=1,name=\"_main\",mod=0,type=scope,size=16,parent=0,span=1\n"
                             "scope\tid=2,name=\"inner\",mod=0,type=scope,size=4,parent=1,span=2\n"
                             "scope\tid=3,name=\"\",mod=0,type=scope,size=4,parent=0,span=3\n"
                             "scope\tid=4,name=\"point\",mod=0,type=struct,size=4,parent=0,span=3\n";
    const DebugInfoRead read = ReadDebugInfoText(text);
    ASSERT_TRUE(read.info) << read.error;
    SourceMap map;
    map.Add(*read.info, "x.dbg");
    EXPECT_EQ(map.ScopeAt(0x0300), "_main");
    EXPECT_EQ(map.ScopeAt(0x0304), "inner");
    EXPECT_EQ(map.ScopeAt(0x0308), "_main");
    EXPECT_EQ(map.ScopeAt(0x0310), std::nullopt);
    EXPECT_EQ(map.ScopeAt(0x0320), std::nullopt);
    map.Clear();
    EXPECT_EQ(map.ScopeAt(0x0300), std::nullopt);
}

TEST(SourceMap, LaterInformationTakesItsAddressesAndTheSameFileReplacesItself) {
    SourceMap map;
    map.Add(CProgram(0x0200), "/work/first.dbg");
    map.Add(CProgram(0x0210), "/work/second.dbg");
    EXPECT_EQ(At(map, 0x0200)->file, "main.c");
    EXPECT_EQ(At(map, 0x0210)->file, "main.c") << "the second program's main.c:5 over the first's count.s:8";
    EXPECT_EQ(At(map, 0x0228)->file, "count.s");
    // The first's line and the second's, both there.
    EXPECT_EQ(map.LineAddresses("main.c", 5).size(), 4u);

    map.Add(CProgram(0x0300), "/work/second.dbg");
    EXPECT_EQ(At(map, 0x0210)->file, "count.s") << "the first program's lines are there again";
    EXPECT_EQ(map.LineAddresses("main.c", 5),
              (std::vector<AddressRange>{{0x0200, 4}, {0x0206, 4}, {0x0300, 4}, {0x0306, 4}}));
    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_FALSE(map.LineAt(0x0200));
}

TEST(SourceMap, CodeOutsideTheAddressSpaceIsLeftOut) {
    SourceMap map;
    map.Add(CProgram(0xFFF8), "top.dbg");
    EXPECT_EQ(At(map, 0xFFFD)->file, "main.s") << "main.s:21 from 0xFFFC, cut at the end";
    EXPECT_EQ(At(map, 0xFFFF)->file, "main.c");
    EXPECT_FALSE(map.LineAt(0x0004)) << "nothing wraps round";
    EXPECT_EQ(map.LineAddresses("main.s", 21), (std::vector<AddressRange>{{0xFFFC, 4}}));
    EXPECT_TRUE(map.LineAddresses("count.s", 8).empty());
}

TEST(SourceMap, ALinesTextComesFromItsFileBesideTheDebugInformation) {
    test::TemporaryFolder folder;
    std::filesystem::create_directories(folder.Path() / "util");
    folder.Write("main.c", "int x;\r\n\r\n\r\n\r\n    return 0;\r\n");
    folder.Write("count.s", std::string(7, '\n') + "\tlda #1\n\tsta $10"); // no line end at the end
    folder.Write("util/main.c", "first\nsecond\n");
    folder.Write("macros.inc", "one\n");
    SourceMap map;
    map.Add(CProgram(), folder.File("main.dbg"));
    const auto text = [&](std::uint16_t address) { return map.LineText(*map.LineAt(address)); };
    EXPECT_EQ(text(0x0200), "    return 0;");
    EXPECT_EQ(text(0x0210), "\tlda #1");
    EXPECT_EQ(text(0x0218), "\tsta $10");
    EXPECT_EQ(text(0x0220), "second");
    EXPECT_EQ(text(0x0204), std::nullopt) << "main.s is not there";
    // The path each is read from, as an editor opens it; one not there is named where it would be.
    const auto path = [&](std::uint16_t address) { return map.FilePath(map.LineAt(address)->file); };
    EXPECT_EQ(path(0x0220), folder.File("util/main.c"));
    EXPECT_EQ(path(0x0204), folder.File("main.s"));
    EXPECT_EQ(map.LineText(SourceLine{99, 1}), std::nullopt);
    EXPECT_EQ(map.LineText(SourceLine{map.LineAt(0x0200)->file, 6}), std::nullopt) << "past the end";

    // A name with a folder that is not there, or an absolute one, is looked for by its name alone.
    const std::string moved = "version\tmajor=2,minor=0\n"
                              "file\tid=0,name=\"/nowhere/build/count.s\",size=1,mtime=0,mod=0\n"
                              "file\tid=1,name=\"" +
                              folder.File("util/main.c") +
                              "\",size=1,mtime=0,mod=0\n"
                              "line\tid=0,file=0,line=9,span=0\n"
                              "line\tid=1,file=1,line=1,span=1\n"
                              "mod\tid=0,name=\"count.o\",file=0\n"
                              "seg\tid=0,name=\"CODE\",start=0x400,size=2,addrsize=absolute,type=ro\n"
                              "span\tid=0,seg=0,start=0,size=1\n"
                              "span\tid=1,seg=0,start=1,size=1\n";
    SourceMap elsewhere;
    elsewhere.Add(*ReadDebugInfoText(moved).info, folder.File("moved.dbg"));
    EXPECT_EQ(elsewhere.LineText(*elsewhere.LineAt(0x0400)), "\tsta $10");
    EXPECT_EQ(elsewhere.LineText(*elsewhere.LineAt(0x0401)), "first");
    EXPECT_EQ(elsewhere.FilePath(elsewhere.LineAt(0x0400)->file), folder.File("count.s"));
}

TEST(SourceMap, TheDebugInformationsLabelsAreNamedAfterWhatTheyBelongTo) {
    const std::string text =
        "version\tmajor=2,minor=0\n"
        "mod\tid=0,name=\"count.o\",file=0\n"
        "file\tid=0,name=\"count.s\",size=1,mtime=0,mod=0\n"
        "scope\tid=0,name=\"\",mod=0,size=9\n"
        "scope\tid=1,name=\"print\",mod=0,type=scope,parent=0,sym=1\n"
        "scope\tid=2,name=\"a_long_procedure\",mod=0,type=scope,parent=0,sym=6\n"
        "scope\tid=3,name=\"point\",mod=0,type=struct,parent=0\n"
        "sym\tid=0,name=\"count\",addrsize=absolute,scope=0,val=0x210,type=lab\n"
        "sym\tid=1,name=\"print\",addrsize=absolute,scope=0,val=0x220,type=lab\n"
        "sym\tid=2,name=\"@loop\",addrsize=absolute,parent=0,val=0x214,type=lab\n"
        "sym\tid=3,name=\"next\",addrsize=absolute,scope=1,val=0x224,type=lab\n"
        "sym\tid=4,name=\"CR\",addrsize=zeropage,scope=0,val=0xD,type=equ\n"
        "sym\tid=5,name=\"putchar\",addrsize=absolute,scope=0,type=imp\n"
        "sym\tid=6,name=\"a_long_procedure\",addrsize=absolute,scope=0,val=0x230,type=lab\n"
        "sym\tid=7,name=\"@x\",addrsize=absolute,parent=6,val=0x232,type=lab\n"
        "sym\tid=8,name=\"done\",addrsize=absolute,scope=2,val=0x234,type=lab\n"
        "sym\tid=9,name=\"an_extremely_long_one\",addrsize=absolute,scope=2,val=0x236,type=lab\n"
        "sym\tid=10,name=\"x\",addrsize=zeropage,scope=3,val=0,type=equ\n"
        "sym\tid=11,name=\"zero\",addrsize=absolute,scope=0,val=0,type=lab\n"
        "sym\tid=12,name=\"far\",addrsize=far,scope=0,val=0x12000,type=lab\n"
        "sym\tid=13,name=\"early\",addrsize=absolute,scope=0,val=0x200,type=lab\n";
    const DebugInfoRead read = ReadDebugInfoText(text);
    ASSERT_TRUE(read.info) << read.error;
    const SymbolTable labels = DebugInfoLabels(*read.info);
    std::string listed;
    for (const Symbol& label : labels.Entries())
        listed += std::to_string(label.address) + " " + label.name + "\n";
    EXPECT_EQ(listed, "512 early\n"
                      "528 count\n"
                      "532 count@loop\n"
                      "544 print\n"
                      "548 print.next\n"
                      "560 a_long_proce\n"
                      "562 a_long_pro@x\n"
                      "564 a_long_.done\n"
                      "566 an_extremely\n");
    EXPECT_EQ(labels.FindSymbolValue("COUNT@LOOP"), 0x214);
}

} // namespace
} // namespace corvel
