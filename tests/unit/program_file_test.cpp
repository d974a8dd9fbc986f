// Program files: the text SAVE writes, its reading back, the file names, the
// files on disk and in memory, and a LOAD into an interpreter.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program/program_file.h"
#include "runtime/interpreter.h"
#include "shell/shell.h"
#include "support/run_basic.h"

namespace basic {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::pair<LineNumber, std::string>>;

// Copies the numbers and texts into plain pairs, keeping their order and repeats, so that one
// EXPECT_EQ can compare a whole program and print both sides when they differ.
Lines lines_of(const ProgramText& text) {
  Lines lines;
  for (const ProgramLine& line : text.lines) lines.emplace_back(line.number, line.text);
  return lines;
}

// A numbered line of exactly `length` characters.
std::string line_of_length(std::size_t length) {
  // The prefix takes 7 characters, so the first letter added is 'a' + 7, an 'h'. Each letter
  // depends on its position, which makes a lost or shifted character show up in a comparison. A
  // `length` below 7 still gives the whole prefix. Callers use substr(3) to drop "10 " and get the
  // text that is stored: 1020 characters for a line of 1023.
  std::string line = "10 REM ";
  while (line.size() < length) line.push_back(static_cast<char>('a' + line.size() % 26));
  return line;
}

// One input for the parser and everything it must answer. A case that expects a fault expects no
// lines at all, even when good lines come before the faulty one.
struct TextCase {
  const char* name;
  std::string bytes;
  ProgramTextFault fault;
  std::uint64_t fault_line;
  Lines lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. A failure then shows the short name instead of a dump of bytes that may hold NULs or
// over a thousand characters.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ParseProgramText : public testing::TestWithParam<TextCase> {};

// The three checks are EXPECTs, so a wrong fault does not hide a wrong line number or wrong lines
// in the same run.
TEST_P(ParseProgramText, KeepsTheNumberedLinesOrFindsTheFault) {
  const TextCase& c = GetParam();
  const ProgramText text = parse_program_text(c.bytes);
  EXPECT_EQ(text.fault, c.fault);
  EXPECT_EQ(text.fault_line, c.fault_line);
  EXPECT_EQ(lines_of(text), c.lines);
}

// Built by count, because a std::string made from the literal "\0" would end at that NUL and be
// empty. Joining it with + keeps the NUL inside the test text.
const std::string kNul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseProgramText,
    testing::Values(
        TextCase{"Empty", "", ProgramTextFault::kNone, 0, {}},
        TextCase{"LineFeeds", "10 PRINT 1\n20 GOTO 10\n", ProgramTextFault::kNone, 0, {{10, "PRINT 1"}, {20, "GOTO 10"}}},
        TextCase{"LastLineWithoutLineEnd", "10 PRINT 1\n20 END", ProgramTextFault::kNone, 0,
                 {{10, "PRINT 1"}, {20, "END"}}},
        TextCase{"CarriageReturnLineFeeds", "10 PRINT 1\r\n20 END\r\n", ProgramTextFault::kNone, 0,
                 {{10, "PRINT 1"}, {20, "END"}}},
        // Where some line feeds come alone, a carriage return before another
        // belongs to its line: a saved program whose line ends with one
        // comes back whole.
        TextCase{"MixedLineEnds", "10 A\r\n20 B\n30 C\r\n", ProgramTextFault::kNone, 0,
                 {{10, "A\r"}, {20, "B"}, {30, "C\r"}}},
        TextCase{"CarriageReturnsOnly", "10 PRINT 1\r20 END\r", ProgramTextFault::kNone, 0,
                 {{10, "PRINT 1"}, {20, "END"}}},
        TextCase{"CarriageReturnInsideALineOfALineFeedText", "10 PRINT \"A\rB\"\n20 END\n", ProgramTextFault::kNone, 0,
                 {{10, "PRINT \"A\rB\""}, {20, "END"}}},
        // Only the one carriage return right before the line feed ends the line.
        TextCase{"TwoCarriageReturnsBeforeALineFeed", "10 PRINT 1\r\r\n", ProgramTextFault::kNone, 0,
                 {{10, "PRINT 1\r"}}},
        TextCase{"ShebangFirstLine", "#!/usr/bin/env basic\n10 END\n", ProgramTextFault::kNone, 0, {{10, "END"}}},
        TextCase{"ShebangInACarriageReturnText", "#!/usr/bin/env basic\r10 END\r", ProgramTextFault::kNone, 0,
                 {{10, "END"}}},
        TextCase{"AHashLineFurtherDownHasNoNumber", "10 A\n#!20 B\n", ProgramTextFault::kNoLineNumber, 2, {}},
        TextCase{"EmptyAndBlankLines", "\n\n10 A\n   \n\t\n20 B\n\n", ProgramTextFault::kNone, 0, {{10, "A"}, {20, "B"}}},
        // Unnumbered, only a comment and RUN alone are passed over.
        TextCase{"CommentAndRunLinesAreSkipped",
                 "REM heading\nrem\n  Rem\tindented\n10 PRINTLN 1\nREM\n run \nRun\r\n\tRUN\n", ProgramTextFault::kNone, 0,
                 {{10, "PRINTLN 1"}}},
        TextCase{"AStatementWithoutNumber", "10 PRINTLN 1\nPRINTLN 2\nRUN\n", ProgramTextFault::kNoLineNumber, 2, {}},
        TextCase{"RunWithSomethingAfterIt", "10 A\nRUN 10\n", ProgramTextFault::kNoLineNumber, 2, {}},
        TextCase{"AWordThatOnlyBeginsWithRem", "REMARK\n10 A\n", ProgramTextFault::kNoLineNumber, 1, {}},
        TextCase{"RunningWordsTogether", "10 A\nRUNRUN\n", ProgramTextFault::kNoLineNumber, 2, {}},
        TextCase{"BlanksBeforeTheNumberAreAllowed", "  10 A\n\t20 B\n \t 30   C\n", ProgramTextFault::kNone, 0,
                 {{10, "A"}, {20, "B"}, {30, "C"}}},
        TextCase{"DigitsRunningIntoText", "10 A\n30PRINTLN \"c\"\n", ProgramTextFault::kNoBlankAfterNumber, 2, {}},
        TextCase{"ALetterOAmongTheDigits", "10 A\n2O PRINTLN\n", ProgramTextFault::kNoBlankAfterNumber, 2, {}},
        TextCase{"ADecimalLineNumber", "1.5 A\n", ProgramTextFault::kNoBlankAfterNumber, 1, {}},
        TextCase{"TheLargestLineNumber", "18446744073709551615 A\n", ProgramTextFault::kNone, 0,
                 {{18446744073709551615u, "A"}}},
        TextCase{"ALineNumberBeyond64Bits", "10 A\n18446744073709551615 B\n18446744073709551616 C\n",
                 ProgramTextFault::kLineNumberTooLarge, 3, {}},
        TextCase{"AnIndentedHugeLineNumber", "  99999999999999999999 PRINTLN 1\n", ProgramTextFault::kLineNumberTooLarge, 1,
                 {}},
        TextCase{"AByteOrderMarkIsSkipped", "\xEF\xBB\xBF" "10 A\n20 B\n", ProgramTextFault::kNone, 0,
                 {{10, "A"}, {20, "B"}}},
        TextCase{"AByteOrderMarkBeforeAShebangLine", "\xEF\xBB\xBF#!/usr/bin/env basic\r\n10 A\r\n",
                 ProgramTextFault::kNone, 0, {{10, "A"}}},
        TextCase{"AByteOrderMarkFurtherDownIsNoNumber", "10 A\n\xEF\xBB\xBF" "20 B\n", ProgramTextFault::kNoLineNumber, 2,
                 {}},
        TextCase{"BlanksAfterTheNumberAreSkipped", "10     PRINT 1\n20\t\tEND\n", ProgramTextFault::kNone, 0,
                 {{10, "PRINT 1"}, {20, "END"}}},
        TextCase{"NumberAloneIsKeptEmpty", "10 A\n10\n20   \n", ProgramTextFault::kNone, 0, {{10, "A"}, {10, ""}, {20, ""}}},
        TextCase{"LineZero", "10 END\n\n0 PRINT 1\n", ProgramTextFault::kLineNumberZero, 3, {}},
        TextCase{"LineZeroWithLeadingZeros", "000 PRINT 1\n", ProgramTextFault::kLineNumberZero, 1, {}},
        TextCase{"FileOrderAndRepeatsAreKept", "20 B\n10 A\n20 C\n", ProgramTextFault::kNone, 0,
                 {{20, "B"}, {10, "A"}, {20, "C"}}},
        TextCase{"LineOf1023Characters", "5 A\n" + line_of_length(1023) + "\n", ProgramTextFault::kNone, 0,
                 {{5, "A"}, {10, line_of_length(1023).substr(3)}}},
        TextCase{"LineOf1023CharactersBeforeACarriageReturnLineFeed", line_of_length(1023) + "\r\n",
                 ProgramTextFault::kNone, 0, {{10, line_of_length(1023).substr(3)}}},
        TextCase{"LineOf1024Characters", "5 A\n" + line_of_length(1024) + "\n6 B\n", ProgramTextFault::kLineTooLong, 2,
                 {}},
        TextCase{"LineOf1024CharactersInACarriageReturnText", "5 A\r" + line_of_length(1024) + "\r",
                 ProgramTextFault::kLineTooLong, 2, {}},
        TextCase{"LongLineWithoutANumberIsRefusedToo", "10 A\nREM " + std::string(1100, 'x') + "\n",
                 ProgramTextFault::kLineTooLong, 2, {}},
        TextCase{"LongShebangLineIsRefused", "#!" + std::string(1100, 'x') + "\n10 A\n", ProgramTextFault::kLineTooLong,
                 1, {}},
        TextCase{"NulOnLineThree", "10 A\n20 B\n30 C" + kNul + "D\n40 E\n", ProgramTextFault::kNotText, 3, {}},
        TextCase{"NulInAnEmptyLineCountsBlankLines", "\n\n" + kNul + "\n10 A\n", ProgramTextFault::kNotText, 3, {}},
        TextCase{"NulInACarriageReturnText", "10 A\r20 B" + kNul + "\r", ProgramTextFault::kNotText, 2, {}},
        TextCase{"TheFirstFaultCounts", "10 A\n" + line_of_length(1500) + "\n30" + kNul + "\n",
                 ProgramTextFault::kLineTooLong, 2, {}}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Only the part after the last slash counts, and a dot that begins it is no extension:
// "dir.d/prog" has its dot in the folder and ".hidden" has only the leading one, so both get
// ".bas". An extension that is already there is kept as it is, whatever its letters or case.
TEST(ProgramFileName, AddsBasOnlyWhenTheLastPartHasNoExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"prog", "prog.bas"},
      {"prog.bas", "prog.bas"},
      {"prog.txt", "prog.txt"},
      {"PROG.BAS", "PROG.BAS"},
      {"archive.tar.gz", "archive.tar.gz"},
      {"dir.d/prog", "dir.d/prog.bas"},
      {"dir/prog.old", "dir/prog.old"},
      {"../prog", "../prog.bas"},
      {"/tmp/prog", "/tmp/prog.bas"},
      {".hidden", ".hidden.bas"},
      {"dir/.hidden", "dir/.hidden.bas"},
      {"my prog", "my prog.bas"},
      // Names that can only be folders stay as they are (and fail as folders).
      {"dir/", "dir/"},
      {".", "."},
      {"..", ".."},
      {"/", "/"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(program_file_name(name), file) << name;
}

TEST(ProgramText, WhatSaveWritesReadsBackAsTheSameLines) {
  const Lines lines = {{1, "REM first"},
                       {10, "PRINTLN \"A\rB\""},
                       {20, line_of_length(1000).substr(3)},
                       {30, "IF A = 1 THEN PRINTLN \"#!\""},
                       {18446744073709551615u, "END"}};
  ProgramStore program;
  for (const auto& [number, text] : lines) program.insert({number, text});
  const ProgramText text = parse_program_text(program_text(program));
  EXPECT_EQ(text.fault, ProgramTextFault::kNone);
  EXPECT_EQ(lines_of(text), lines);
}

TEST(MemoryFiles, ReadsWhatWasWrittenAndTheFallbackForOtherNames) {
  MemoryFiles files;
  std::string bytes = "left over";
  EXPECT_EQ(files.read("a.bas", bytes), ENOENT);
  // The length 6 is given because the text ends in a NUL: five characters up to the line feed,
  // then the NUL, which a plain literal would lose.
  ASSERT_EQ(files.write("a.bas", std::string("10 A\n\0", 6)), 0);
  EXPECT_EQ(files.read("a.bas", bytes), 0);
  EXPECT_EQ(bytes, std::string("10 A\n\0", 6));
  const std::string fallback = "20 B\n";
  // Only a pointer is stored, so the string must stay alive as long as reads can reach it. The
  // last read below shows that a name that was written still wins over the fallback.
  files.fallback = &fallback;
  EXPECT_EQ(files.read("b.bas", bytes), 0);
  EXPECT_EQ(bytes, fallback);
  EXPECT_EQ(files.read("a.bas", bytes), 0);
  EXPECT_EQ(bytes, std::string("10 A\n\0", 6));
}

// DiskFiles in an empty folder of its own.
class DiskFilesTest : public testing::Test {
 protected:
  // Only builds the path and creates nothing, so it serves for missing files too. GoogleTest makes
  // a new fixture object for each test, and with it a new `folder_`.
  fs::path at(const std::string& name) const { return folder_.path() / name; }
  basic_test::ScratchDirectory folder_;
  DiskFiles files_;
};

TEST_F(DiskFilesTest, WritesANewFileAndReplacesItWholeLeavingNoOtherFile) {
  ASSERT_EQ(files_.write(at("prog.bas").string(), "10 PRINTLN 1\n20 END\n"), 0);
  EXPECT_EQ(basic_test::read_file(at("prog.bas")), "10 PRINTLN 1\n20 END\n");
  // The second text is shorter, 4 bytes after 20, so writing over the old file without cutting it
  // off would leave a visible tail.
  ASSERT_EQ(files_.write(at("prog.bas").string(), "5 A\n"), 0);
  EXPECT_EQ(basic_test::read_file(at("prog.bas")), "5 A\n");
  ASSERT_EQ(files_.write(at("empty.bas").string(), ""), 0);
  EXPECT_TRUE(fs::is_regular_file(at("empty.bas")));
  EXPECT_EQ(fs::file_size(at("empty.bas")), 0u);
  // A temporary file left behind by any of the three writes would appear in this list.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"empty.bas", "prog.bas"}));
}

TEST_F(DiskFilesTest, ReplacingAFileKeepsItsPermissions) {
  basic_test::write_file(at("prog.bas"), "old\n");
  // Sets mode 0640 directly, whatever the umask is. It differs from the 0600 that mkstemp gives,
  // so a replacement that did not copy the old mode would be noticed.
  fs::permissions(at("prog.bas"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(files_.write(at("prog.bas").string(), "10 A\n"), 0);
  EXPECT_EQ(fs::status(at("prog.bas")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DiskFilesTest, ReplacingAFileKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  basic_test::write_file(at("prog.bas"), "old\n");
  // The two ids differ from each other, so passing the group as the owner would fail the checks
  // below.
  ASSERT_EQ(::chown(at("prog.bas").c_str(), 12345, 12346), 0);
  ASSERT_EQ(::chmod(at("prog.bas").c_str(), 0640), 0);
  ASSERT_EQ(files_.write(at("prog.bas").string(), "10 A\n"), 0);
  struct stat status {};
  ASSERT_EQ(::stat(at("prog.bas").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 12345u);
  EXPECT_EQ(status.st_gid, 12346u);
  // st_mode also carries the file type; the mask leaves the permission bits, so 0100640 becomes
  // 0640.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(basic_test::read_file(at("prog.bas")), "10 A\n");
}

// The expected mode is 0666 without the bits of the umask: 0666 & ~027 = 0640.
TEST_F(DiskFilesTest, ANewFileGetsThePermissionsTheUmaskAllows) {
  const mode_t before = umask(027);
  const int error = files_.write(at("prog.bas").string(), "10 A\n");
  // The umask belongs to the whole process. It is put back before the ASSERT, which returns from
  // the test on failure and would otherwise leave 027 in force for the tests that follow.
  umask(before);
  ASSERT_EQ(error, 0);
  // mkstemp alone would make it 0600.
  EXPECT_EQ(fs::status(at("prog.bas")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DiskFilesTest, WritingThroughASymbolicLinkReplacesTheFileItNames) {
  fs::create_directory(at("real"));
  basic_test::write_file(at("real/prog.bas"), "old\n");
  // The link's target is relative, so it is resolved from the folder of the link and not from the
  // working directory of the test.
  fs::create_symlink("real/prog.bas", at("link.bas"));
  ASSERT_EQ(files_.write(at("link.bas").string(), "10 A\n"), 0);
  // Renaming a new file onto the link's own path would turn the link into a regular file, while
  // real/prog.bas kept its old text.
  EXPECT_TRUE(fs::is_symlink(at("link.bas")));
  EXPECT_EQ(basic_test::read_file(at("real/prog.bas")), "10 A\n");
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"link.bas", "real"}));
}

// Results are errno values, with 0 for success. Writing below a missing folder does not create
// that folder. The last two checks look for stray files both inside folder.bas and beside it.
TEST_F(DiskFilesTest, FailuresAnswerTheSystemsReasonAndChangeNothing) {
  fs::create_directory(at("folder.bas"));
  EXPECT_EQ(files_.write(at("folder.bas").string(), "10 A\n"), EISDIR);
  EXPECT_EQ(files_.write(at("missing/prog.bas").string(), "10 A\n"), ENOENT);
  std::string bytes;
  EXPECT_EQ(files_.read(at("missing.bas").string(), bytes), ENOENT);
  EXPECT_EQ(files_.read(at("folder.bas").string(), bytes), EISDIR);
  EXPECT_TRUE(fs::is_empty(at("folder.bas")));
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"folder.bas"}));
}

TEST_F(DiskFilesTest, ReadsAWholeFileLargerThanOneBuffer) {
  std::string program;
  // Each line has its own number, so a chunk that is lost, repeated or out of order changes the
  // text. The loop stops at the first line that reaches 300000 bytes.
  for (int number = 1; program.size() < 300000; ++number) program += std::to_string(number) + " REM line\n";
  basic_test::write_file(at("big.bas"), program);
  std::string bytes;
  ASSERT_EQ(files_.read(at("big.bas").string(), bytes), 0);
  EXPECT_EQ(bytes, program);
}

// /dev/zero has no end, so a read that waited for the end of the file would never return. The read
// still answers 0 and hands over the NUL: refusing such bytes is left to parse_program_text, which
// reports kNotText.
TEST_F(DiskFilesTest, ReadingStopsSoonAfterANulByte) {
  std::string bytes;
  ASSERT_EQ(files_.read("/dev/zero", bytes), 0);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0], '\0');
}

// A LOAD typed at the prompt of an interpreter whose files are in memory.
std::string session_with_file(const std::string& file, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  Interpreter interpreter(in, out);
  auto files = std::make_unique<MemoryFiles>();
  files->files["prog.bas"] = file;
  interpreter.set_files(std::move(files));
  Shell(interpreter).run_session();
  const std::string header = basic_test::startup_header();
  EXPECT_EQ(out.str().substr(0, header.size()), header);
  // The EXPECT above does not stop the function, and an ASSERT cannot be used where a value is
  // returned. The min keeps substr from throwing when the output is shorter than the header.
  return out.str().substr(std::min(header.size(), out.str().size()));
}

TEST(SaveFromInterpreter, WritesTheProgramAsListShowsItAndLoadBringsItBack) {
  // Typed out of order, with a carriage return inside a string and the
  // largest line number.
  const std::string program =
      "30 END\n10 PRINTLN \"A\rB\"\n18446744073709551615 REM last\n20 GOTO 30\n";
  const std::string listing = "10 PRINTLN \"A\rB\"\n20 GOTO 30\n30 END\n18446744073709551615 REM last\n";
  std::istringstream in(program + "LIST\nSAVE \"p\"\nCLEAR\nLIST\nLOAD \"p\"\nLIST\nSAVE \"empty\"\n");
  std::ostringstream out;
  Interpreter interpreter(in, out);
  auto owned = std::make_unique<MemoryFiles>();
  // The reference is taken before the pointer is moved. Moving a unique_ptr leaves the object
  // where it is, so the test can still look into the files that the interpreter now owns.
  MemoryFiles& files = *owned;
  interpreter.set_files(std::move(owned));
  Shell(interpreter).run_session();
  EXPECT_EQ(files.files["p.bas"], listing);
  const std::string header = basic_test::startup_header();
  // The four program lines and LIST give five prompts before the first listing. SAVE, CLEAR, LIST,
  // LOAD and LIST give the next five, with nothing printed by the LIST after CLEAR. The last two
  // belong to the second SAVE and the end of the input.
  EXPECT_EQ(out.str().substr(header.size()), "> > > > > " + listing + "> > > > > " + listing + "> > ");
  // SAVE after LOAD writes the program LOAD brought back.
  EXPECT_EQ(files.files["empty.bas"], listing);
}

// The file's lines take effect in file order, so a later line with the same number replaces the
// earlier one, and a bare number removes it. LIST then shows them by number.
TEST(LoadIntoInterpreter, StoresEachLineAsATypedLineWouldBeStored) {
  const std::pair<std::string, std::string> cases[] = {
      {"20 PRINTLN 2\n10 PRINTLN 1\n", "> > 10 PRINTLN 1\n20 PRINTLN 2\n> "},
      // A line number alone deletes the line stored before it.
      {"10 PRINTLN 1\n20 PRINTLN 2\n10\n", "> > 20 PRINTLN 2\n> "},
      {"10 PRINTLN 1\n10 PRINTLN 3\n", "> > 10 PRINTLN 3\n> "},
      // Comments and RUN without a number are not run.
      {"REM PRINTLN 99\n10 PRINTLN 1\nRUN\n", "> > 10 PRINTLN 1\n> "},
      {"\xEF\xBB\xBF  20 PRINTLN 2\n", "> > 20 PRINTLN 2\n> "},
      {"#!/usr/bin/env basic\r\n10 PRINTLN 1\r\n", "> > 10 PRINTLN 1\n> "},
      {"", "> > > "},
  };
  for (const auto& [file, expected] : cases) {
    EXPECT_EQ(session_with_file(file, "LOAD \"prog\"\nLIST\n"), expected) << file;
  }
}

TEST(LoadIntoInterpreter, ARefusedFileChangesNeitherProgramNorVariables) {
  const std::string before = "10 PRINTLN 1\nA = 5\n";
  const std::string after = "LIST\nVARS\n";
  const std::string kept =
      "> 10 PRINTLN 1\n> Please note: The list below only displays variables that have an associated value.\n"
      "A = 5.000000000000000\n> ";
  EXPECT_EQ(session_with_file("20 A\n" + line_of_length(1024) + "\n", before + "LOAD \"prog\"\n" + after),
            "> > > *** ERROR (code 76): Could not load 'prog.bas': line 2 is longer than 1023 characters.\n" + kept);
  EXPECT_EQ(session_with_file("20 A\n\n30 B" + kNul + "\n", before + "LOAD \"prog\"\n" + after),
            "> > > *** ERROR (code 77): Could not load 'prog.bas': line 3 is not text.\n" + kept);
  EXPECT_EQ(session_with_file("20 A\n", before + "LOAD \"other\"\n" + after),
            "> > > *** ERROR (code 75): Could not load 'other.bas': No such file or directory.\n" + kept);
}

// With ".bas" the name has 112 characters, and a message showing all of it would make an output of
// 183. Staying below 140 means that the shortened name, dots included, takes at most 68.
TEST(LoadIntoInterpreter, ALongFileNameKeepsItsEndInTheMessage) {
  const std::string name = std::string(100, 'd') + "/the-end";
  const std::string output = session_with_file("", "LOAD \"" + name + "\"\n");
  EXPECT_EQ(output.find(name), std::string::npos) << output;
  // rfind with position 0 can match only at the start, so this checks how the output begins.
  EXPECT_EQ(output.rfind("> *** ERROR (code 75): Could not load '...ddd", 0), 0u) << output;
  const std::string end = "ddd/the-end.bas': No such file or directory.\n> ";
  // Must stop the test here: with a shorter output the unsigned subtraction below would wrap round
  // and substr would throw.
  ASSERT_GE(output.size(), end.size());
  EXPECT_EQ(output.substr(output.size() - end.size()), end);
  EXPECT_LT(output.size(), 140u) << output;
}

}  // namespace
}  // namespace basic
