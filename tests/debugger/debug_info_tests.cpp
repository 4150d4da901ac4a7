// The reader of ld65's debug information: every record type with the keys it keeps, records and
// keys it does not know skipped, the versions it reads and refuses, and a table of damaged files,
// each refused whole with the line at fault.
#include "corvel/debugger/debug_info.h"
#include "corvel/test/temporary_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace corvel {
namespace {

// A small program's debug information as ld65 writes it: an assembly module (with a .proc, a cheap
// local label and a macro line) and a C module, one of each record type.
const std::string Sample =
    "version\tmajor=2,minor=0\n"
    "info\tcsym=2,file=2,lib=1,line=4,mod=2,scope=3,seg=2,span=3,sym=3,type=2\n"
    "csym\tid=0,name=\"main\",scope=2,type=0,sc=ext,sym=2\n"
    "csym\tid=1,name=\"i\",scope=2,type=1,sc=auto,offs=-2\n"
    "file\tid=0,name=\"count.s\",size=512,mtime=0x6B39005E,mod=0\n"
    "file\tid=1,name=\"main.c\",size=218,mtime=0x6B39005B,mod=1\n"
    "lib\tid=0,name=\"/usr/share/cc65/lib/none.lib\"\n"
    "line\tid=0,file=0,line=12,span=0\n"
    "line\tid=1,file=0,line=3,type=2,count=1,span=1\n"
    "line\tid=2,file=1,line=7,type=1,span=2+1\n"
    "line\tid=3,file=0,line=40\n"
    "mod\tid=0,name=\"count.o\",file=0\n"
    "mod\tid=1,name=\"main.o\",file=1,lib=0\n"
    "scope\tid=0,name=\"\",mod=0,size=9,span=0\n"
    "scope\tid=1,name=\"count\",mod=0,type=scope,size=5,parent=0,sym=0,span=1\n"
    "scope\tid=2,name=\"_main\",mod=1,type=scope,size=4,parent=0,sym=2,span=2\n"
    "seg\tid=0,name=\"CODE\",start=0x000200,size=0x0010,addrsize=absolute,type=ro,"
    "oname=\"prog.prg\",ooffs=2\n"
    "seg\tid=1,name=\"BSS\",start=0x000400,size=0x0004,addrsize=absolute,type=rw\n"
    "span\tid=0,seg=0,start=0,size=9\n"
    "span\tid=1,seg=0,start=4,size=3,type=1\n"
    "span\tid=2,seg=0,start=9,size=4\n"
    "sym\tid=0,name=\"count\",addrsize=absolute,size=5,scope=0,def=0,ref=1,val=0x200,"
    "seg=0,type=lab\n"
    "sym\tid=1,name=\"@loop\",addrsize=absolute,parent=0,def=1,val=0x204,seg=0,type=lab\n"
    "sym\tid=2,name=\"_main\",addrsize=absolute,size=4,scope=0,def=2,val=0x209,seg=0,"
    "type=lab\n"
    "type\tid=0,val=\"00\"\n"
    "type\tid=1,val=\"800121\"\n";

TEST(DebugInfo, ReadsEveryRecordTypeWithTheKeysItKeeps) {
    const DebugInfoRead read = ReadDebugInfoText(Sample);
    // Stops the test when the text is refused, since the next line takes the value out of
    // read.info, and shows the reader's message.
    ASSERT_TRUE(read.info) << read.error;
    const DebugInfo& info = *read.info;
    EXPECT_EQ(info.majorVersion, 2u);
    ASSERT_EQ(info.files.size(), 2u);
    EXPECT_EQ(info.files[1].name, "main.c");
    EXPECT_EQ(info.files[1].size, 218u);
    EXPECT_EQ(info.files[0].modifiedTime, 0x6B39005Eu);
    ASSERT_EQ(info.libraries.size(), 1u);
    EXPECT_EQ(info.libraries[0].name, "/usr/share/cc65/lib/none.lib");
    ASSERT_EQ(info.modules.size(), 2u);
    EXPECT_EQ(info.modules[1].library, 0u);
    // The first module has no lib key. An id that is not given becomes NoDebugId and not 0,
    // because 0 is a real id: it is the library of module 1.
    EXPECT_EQ(info.modules[0].library, NoDebugId);

    ASSERT_EQ(info.segments.size(), 2u);
    EXPECT_EQ(info.segments[0].start, 0x200u);
    EXPECT_EQ(info.segments[0].outputName, "prog.prg");
    EXPECT_EQ(info.segments[0].outputOffset, 2u);
    EXPECT_FALSE(info.segments[0].writable);
    EXPECT_TRUE(info.segments[1].writable);
    ASSERT_EQ(info.spans.size(), 3u);
    // A span starts at an offset within its segment. CODE begins at $200 and span 2 at 9, which
    // gives $209, the address of _main.
    EXPECT_EQ(info.SpanAddress(info.spans[2]), 0x209u);
    EXPECT_EQ(info.spans[1].type, 1u);

    ASSERT_EQ(info.lines.size(), 4u);
    const DebugInfo::Line& cLine = info.lines[2];
    EXPECT_EQ(cLine.kind, DebugInfo::LineKind::External);
    EXPECT_EQ(cLine.file, 1u);
    EXPECT_EQ(cLine.line, 7u);
    ASSERT_EQ(info.Ids(cLine.spans).size(), 2u);
    EXPECT_EQ(info.Ids(cLine.spans)[0], 2u);
    EXPECT_EQ(info.Ids(cLine.spans)[1], 1u);
    EXPECT_EQ(info.lines[1].kind, DebugInfo::LineKind::Macro);
    EXPECT_EQ(info.lines[1].macroDepth, 1u);
    EXPECT_EQ(info.lines[0].kind, DebugInfo::LineKind::Assembler);
    EXPECT_TRUE(info.Ids(info.lines[3].spans).empty());

    ASSERT_EQ(info.scopes.size(), 3u);
    EXPECT_EQ(info.scopes[1].name, "count");
    EXPECT_EQ(info.scopes[1].kind, DebugInfo::ScopeKind::Scope);
    EXPECT_EQ(info.scopes[1].parent, 0u);
    EXPECT_EQ(info.scopes[0].kind, DebugInfo::ScopeKind::Global);
    EXPECT_EQ(info.scopes[0].parent, NoDebugId);

    ASSERT_EQ(info.symbols.size(), 3u);
    const DebugInfo::Symbol& local = info.symbols[1];
    EXPECT_EQ(local.name, "@loop");
    EXPECT_EQ(local.kind, DebugInfo::SymbolKind::Label);
    EXPECT_TRUE(local.hasValue);
    EXPECT_EQ(local.value, 0x204u);
    // A cheap local label hangs on another label, here count, symbol 0. Its record names that
    // parent and no scope, so its scope has to be looked for through the parent.
    EXPECT_EQ(local.parent, 0u);
    EXPECT_EQ(local.scope, NoDebugId);
    EXPECT_EQ(info.symbols[0].size, 5u);

    ASSERT_EQ(info.cSymbols.size(), 2u);
    EXPECT_EQ(info.cSymbols[0].storage, DebugInfo::StorageClass::Extern);
    EXPECT_EQ(info.cSymbols[0].symbol, 2u);
    EXPECT_EQ(info.cSymbols[1].storage, DebugInfo::StorageClass::Auto);
    // This offset is signed, unlike a size, for which the reader refuses a minus sign.
    EXPECT_EQ(info.cSymbols[1].offset, -2);
    ASSERT_EQ(info.types.size(), 2u);
    EXPECT_EQ(info.types[1].value, "800121");
}

// `Sample` with the line starting with `line` replaced by `by`.
std::string Changed(const std::string& line, const std::string& by) {
    // The line break put in front lets the first line be found like the others, and with it `line`
    // matches at a line's beginning alone: "file\tid=1" cannot match inside another record. The +
    // 1 steps over that break. `line` must stand in Sample, or the search has no place to give.
    std::string text = "\n" + Sample;
    const std::size_t at = text.find("\n" + line) + 1;
    const std::size_t end = text.find('\n', at);
    // The old line's own break stays, so an empty `by` leaves an empty line and the later lines
    // keep their numbers. substr(1) takes off the break added in front.
    return text.replace(at, end - at, by).substr(1);
}

TEST(DebugInfo, RecordsAndKeysItDoesNotKnowAreSkippedAndIdsComeInAnyOrder) {
    // Each text changes Sample in one way that must not matter. The unknown record holds a value,
    // $%&, that would be malformed in a known one, so such records are passed over without their
    // values being checked. An empty `by` also leaves an empty line where span 0 was.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a newer record type", Changed("info\t", "macro\tid=0,name=\"print\",weird=$%&,file=0")},
        {"a newer key",
         Changed("file\tid=1", "file\tid=1,name=\"main.c\",hash=\"ab12\",size=218,crc=0x1234")},
        {"blanks and CR line ends", Changed("span\tid=2", "span  id = 2 , seg = 0 , start = 9 , size = 4\r")},
        {"a newer minor version", Changed("version", "version\tmajor=2,minor=7")},
        {"ids out of order",
         Changed("span\tid=0,seg=0,start=0,size=9", "") + "span\tid=0,seg=0,start=0,size=9\n"},
        {"an empty line", Changed("lib\t", "lib\tid=0,name=\"/usr/share/cc65/lib/none.lib\"\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DebugInfoRead read = ReadDebugInfoText(c.text);
        ASSERT_TRUE(read.info) << read.error;
        EXPECT_EQ(read.info->files[1].name, "main.c");
        ASSERT_EQ(read.info->spans.size(), 3u);
        // Spans are found by id and not by their place in the file. With span 0 moved to the end,
        // file order would put span 1 first, at $204, and span 0 third, at $200.
        EXPECT_EQ(read.info->SpanAddress(read.info->spans[2]), 0x209u);
        EXPECT_EQ(read.info->SpanAddress(read.info->spans[0]), 0x200u);
    }
}

TEST(DebugInfo, ADamagedFileIsRefusedWholeWithTheLineAtFault) {
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"an empty file", "", "line 1: the file is empty: it has no version record"},
        {"no version first", "file\tid=0,name=\"a.s\"\nversion\tmajor=2,minor=0\n",
         "line 1: the file does not begin with its version"},
        {"an older major version", Changed("version", "version\tmajor=1,minor=9"),
         "line 1: the file is of version 1.9; this program reads version 2 (any minor version)"},
        {"a newer major version", Changed("version", "version\tmajor=3,minor=0"),
         "line 1: the file is of version 3.0"},
        {"a second version", Changed("type\tid=1", "version\tmajor=2,minor=0"),
         "line 26: a second version record"},
        {"a string that does not end", Changed("file\tid=1", "file\tid=1,name=\"main.c,size=218"),
         "line 6: the string of name does not end"},
        {"no '='", Changed("mod\tid=0", "mod\tid=0,name\"count.o\",file=0"),
         "line 12: '=' was expected after name"},
        {"no ','", Changed("mod\tid=0", "mod\tid=0,name=\"count.o\" file=0"),
         "line 12: ',' or the line's end was expected after the value of name"},
        {"a malformed number", Changed("span\tid=1", "span\tid=1,seg=0,start=4x,size=3"),
         "line 20: the value of start is no value this file may hold"},
        {"a number too large", Changed("seg\tid=1", "seg\tid=1,name=\"BSS\",start=0x100000000,size=4"),
         "line 18: the number of start is too large"},
        {"no value", Changed("span\tid=1", "span\tid=1,seg=,start=4,size=3"),
         "line 20: the value of seg is no value this file may hold"},
        {"a record type that is no word", Changed("lib\t", "=lib\tid=0"),
         "line 7: a record type was expected"},
        {"a key missing", Changed("line\tid=3", "line\tid=3,line=40"), "line 11: a line record without file"},
        {"no id", Changed("type\tid=1", "type\tval=\"00\""), "line 26: a type record without id"},
        {"a string for a number", Changed("span\tid=2", "span\tid=2,seg=\"0\",start=9,size=4"),
         "line 21: seg takes a number"},
        {"a number for a string", Changed("lib\t", "lib\tid=0,name=12"), "line 7: name takes a string"},
        {"a list for a number", Changed("span\tid=2", "span\tid=2,seg=0+1,start=9,size=4"),
         "line 21: seg takes a number"},
        {"a negative size", Changed("span\tid=2", "span\tid=2,seg=0,start=9,size=-4"),
         "line 21: size takes a number"},
        {"an id given twice", Changed("type\tid=1", "type\tid=0,val=\"01\""),
         "line 26: the type id 0 was given before, on line 25"},
        {"a gap in the ids", Changed("type\tid=1", "type\tid=5,val=\"01\""),
         "line 26: the type id 5 leaves a gap: the file's 2 type records are numbered from 0"},
        {"a line of a file it lacks", Changed("line\tid=3", "line\tid=3,file=9,line=40"),
         "line 11: the line record names file 9, which the file does not hold"},
        {"a span of a segment it lacks", Changed("span\tid=1", "span\tid=1,seg=4,start=4,size=3"),
         "line 20: the span record names seg 4, which the file does not hold"},
        {"a line of a span it lacks", Changed("line\tid=2", "line\tid=2,file=1,line=7,type=1,span=2+3"),
         "line 10: the line record names span 3, which the file does not hold"},
        {"a local label of a label it lacks",
         Changed("sym\tid=1", "sym\tid=1,name=\"@loop\",parent=7,val=0x204,seg=0,type=lab"),
         "line 23: the sym record names parent 7, which the file does not hold"},
        {"a C symbol of a scope it lacks",
         Changed("csym\tid=1", "csym\tid=1,name=\"i\",scope=3,type=1,sc=auto"),
         "line 4: the csym record names scope 3, which the file does not hold"},
        {"a module of a library it lacks", Changed("mod\tid=1", "mod\tid=1,name=\"main.o\",file=1,lib=1"),
         "line 13: the mod record names lib 1, which the file does not hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DebugInfoRead read = ReadDebugInfoText(c.text);
        // A damaged file gives no info at all, not the records read before the fault.
        EXPECT_FALSE(read.info);
        // The beginning of the message is compared, so a row may leave out the rest, as the one
        // for version 3.0 does.
        EXPECT_EQ(read.error.substr(0, c.error.size()), c.error);
    }
}

TEST(DebugInfo, AFileIsFoundBesideItsProgramAndRefusedWhenTooLarge) {
    EXPECT_EQ(DebugInfoFilePath("/home/me/prog.prg"), "/home/me/prog.dbg");
    // The dot in the folder's name is no extension: .dbg is added to the file name, where for
    // prog.prg it takes the place of .prg.
    EXPECT_EQ(DebugInfoFilePath("/home/me.d/corvel"), "/home/me.d/corvel.dbg");
    test::TemporaryFolder folder;
    folder.Write("prog.dbg", Sample);
    const DebugInfoRead read = LoadDebugInfoFile(folder.File("prog.dbg"));
    ASSERT_TRUE(read.info) << read.error;
    EXPECT_EQ(read.info->symbols.size(), 3u);
    const DebugInfoRead missing = LoadDebugInfoFile(folder.File("none.dbg"));
    EXPECT_FALSE(missing.info);
    // An empty error tells a file that is not there from one that is refused. A caller that looks
    // at info alone cannot tell the two apart.
    EXPECT_EQ(missing.error, "");
    // Makes the file one byte larger than the limit. The error is about the size and names no
    // line, though the file still begins with the records that were read above.
    std::filesystem::resize_file(folder.File("prog.dbg"), DebugInfoFileLimit + 1);
    EXPECT_EQ(LoadDebugInfoFile(folder.File("prog.dbg")).error,
              "it is larger than 64 MB, the most a debug information file can be");
}

} // namespace
} // namespace corvel
