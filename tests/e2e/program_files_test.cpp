// Program files through the real binary, in a folder of the test's own: SAVE
// and LOAD against the file system, a program file on the command line (run
// as a script or loaded for the prompt), and the other options.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/interpreter.h"
#include "support/run_basic.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using basic_test::read_file;
using basic_test::RunOptions;
using basic_test::RunResult;
using basic_test::ScratchDirectory;
using basic_test::write_file;

// Tests fill a scratch folder, start the interpreter with it as working directory and compare the
// exact output, the exit status and the files left behind. run_in checks that the process ended by
// itself; session_in builds on it for prompt sessions that must succeed, and cuts off the start-up
// header so that expected texts begin at the first prompt. Typed input is not echoed, so a
// session's output shows one "> " per line read and a last one at the end of input. The Ctrl-C
// tests go through InteractiveBasic instead, because they must see certain output before they
// interrupt.
const char* const kUsage = "usage: basic [--lang en|pt] [-i | --disassemble] [FILE]\n";
const char* const kUsagePt = "uso: basic [--lang en|pt] [-i | --disassemble] [ARQUIVO]\n";

// Returns the result even when a check fails, since the ASSERT macros of googletest cannot be used
// in a function that returns a value. The exit status is left to the caller: 0, 1 and 2 are all
// expected somewhere below.
RunResult run_in(const ScratchDirectory& folder, const std::string& input, std::vector<std::string> arguments = {},
                 std::uint64_t file_size_limit = 0) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.working_directory = folder.path();
  options.file_size_limit = file_size_limit;
  // A hung interpreter becomes a failed check on timed_out instead of a test run that never ends.
  options.limit = 20s;
  RunResult run = basic_test::run_basic_with(input, options);
  EXPECT_FALSE(run.timed_out) << "the interpreter did not end";
  EXPECT_TRUE(run.exited) << "the interpreter did not exit normally";
  return run;
}

// What a session at the prompt printed after its start-up header; fails when
// it did not end cleanly or wrote to standard error.
std::string session_in(const ScratchDirectory& folder, const std::string& input,
                       std::vector<std::string> arguments = {}) {
  const RunResult run = run_in(folder, input, std::move(arguments));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.error_output, "");
  const std::string header = basic_test::startup_header();
  EXPECT_EQ(run.output.substr(0, header.size()), header);
  // substr throws when the start lies beyond the end, so the start is capped: a run that printed
  // less than the header gives an empty string and a failed comparison, not an exception.
  return run.output.substr(std::min(header.size(), run.output.size()));
}

// A program of `lines` lines of 70 characters or so, typed as LIST shows it.
std::string long_program(int lines) {
  std::string program;
  for (int number = 10; number <= lines * 10; number += 10) {
    // The letter changes from line to line, so that swapped or mixed-up lines show: 10 gives 'k',
    // 20 gives 'u', 30 gives 'e' (30 % 26 = 4).
    program += std::to_string(number) + " REM " + std::string(64, static_cast<char>('a' + number % 26)) + "\n";
  }
  return program;
}

// The file size limit of the SAVE tests.
constexpr std::uint64_t kFileSizeLimit = 4096;

// For n typed lines that print nothing, the expected output is prompts(n + 1), the extra one being
// the prompt that meets the end of input or the next command.
std::string prompts(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "> ";
  return text;
}

TEST(SaveToDisk, AFailedSaveKeepsTheOldFileAndTheProgramAndLeavesNoTemporaryFile) {
  const ScratchDirectory folder;
  const std::string old_file = "10 PRINTLN \"the old program\"\n20 END\n";
  write_file(folder.path() / "prog.bas", old_file);
  const std::string program = long_program(100);  // about 7000 bytes
  // Guards the premise of the test: if the program fitted under the limit, the SAVE would succeed
  // and nothing below would be tested.
  ASSERT_GT(program.size(), kFileSizeLimit);

  const RunResult run = run_in(folder, program + "SAVE \"prog\"\nLIST\n", {}, kFileSizeLimit);
  // A failed SAVE is an error inside the session, not a failure of the process, so the status
  // stays 0.
  EXPECT_EQ(run.exit_status, 0);
  const std::string header = basic_test::startup_header();
  ASSERT_EQ(run.output.substr(0, header.size()), header);
  // 101 prompts are the 100 program lines and the one at which SAVE was read. The listing after
  // the error shows that the program in memory survived.
  EXPECT_EQ(run.output.substr(header.size()),
            prompts(101) + "*** ERROR (code 74): Could not save 'prog.bas': File too large.\n> " + program + "> ");
  EXPECT_EQ(read_file(folder.path() / "prog.bas"), old_file);
  // The exact list of entries also catches a partly written temporary file left beside the old
  // one.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"prog.bas"});
}

TEST(SaveToDisk, ASaveThatFitsUnderTheLimitReplacesTheOldFile) {
  const ScratchDirectory folder;
  write_file(folder.path() / "prog.bas", "10 PRINTLN \"the old program\"\n");
  const std::string program = long_program(20);
  ASSERT_LT(program.size(), kFileSizeLimit);
  const RunResult run = run_in(folder, program + "SAVE \"prog\"\n", {}, kFileSizeLimit);
  EXPECT_EQ(run.exit_status, 0);
  // 22 prompts: 20 program lines, SAVE, and the end of input. A SAVE that works prints nothing.
  EXPECT_EQ(run.output, basic_test::startup_header() + prompts(22));
  EXPECT_EQ(read_file(folder.path() / "prog.bas"), program);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"prog.bas"});
}

TEST(SaveToDisk, AFileWithTwoNamesIsRewrittenInPlaceAndAFailedWritePutsItsContentsBack) {
  const ScratchDirectory folder;
  write_file(folder.path() / "a.bas", "10 PRINTLN \"old\"\n");
  // Both names now lead to one file. Putting a new file in the place of a.bas would cut that tie
  // and leave b.bas with the old text, so the checks read both names and the link count.
  fs::create_hard_link(folder.path() / "a.bas", folder.path() / "b.bas");
  const std::string program = long_program(20);
  EXPECT_EQ(session_in(folder, program + "SAVE \"a\"\n"), prompts(22));
  EXPECT_EQ(read_file(folder.path() / "a.bas"), program);
  EXPECT_EQ(read_file(folder.path() / "b.bas"), program);
  EXPECT_EQ(fs::hard_link_count(folder.path() / "b.bas"), 2u);

  // Too large for the limit: the write fails halfway, the old text returns.
  const std::string longer = long_program(100);
  // The file now holds the 1451 bytes of the first SAVE, and 7292 bytes cannot fit in 4096. The
  // old text is itself below the limit, so there is room to put it back.
  const RunResult run = run_in(folder, longer + "SAVE \"b\"\nPRINTLN \"still here\"\n", {}, kFileSizeLimit);
  EXPECT_EQ(run.exit_status, 0);
  // The PRINTLN after the failed SAVE shows that the session goes on taking commands.
  EXPECT_EQ(run.output.substr(std::min(run.output.size(), basic_test::startup_header().size())),
            prompts(101) + "*** ERROR (code 74): Could not save 'b.bas': File too large.\n> still here\n> ");
  EXPECT_EQ(read_file(folder.path() / "a.bas"), program);
  EXPECT_EQ(read_file(folder.path() / "b.bas"), program);
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.bas", "b.bas"}));
}

TEST(SaveToDisk, ADanglingLinkGetsTheFileItNamesAndStaysALink) {
  const ScratchDirectory folder;
  fs::create_directory(folder.path() / "links");
  fs::create_directory(folder.path() / "real");
  // A relative link counts from its own folder; a link may name a link.
  fs::create_symlink("../real/prog.bas", folder.path() / "links" / "prog.bas");
  // The chain is prog.bas to links/prog.bas to ../real/prog.bas. Counted from links, the last step
  // is real/prog.bas; counted from the working directory it would point outside the scratch
  // folder.
  fs::create_symlink("links/prog.bas", folder.path() / "prog.bas");
  // The first SAVE has to create the file at the end of two links; the second goes in by the inner
  // link when its target already exists. Both must leave the links as links.
  EXPECT_EQ(session_in(folder, "10 PRINTLN \"first\"\nSAVE \"prog\"\n20 PRINTLN \"second\"\nSAVE \"links/prog\"\n"),
            prompts(5));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "prog.bas"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "links" / "prog.bas"));
  EXPECT_EQ(read_file(folder.path() / "real" / "prog.bas"), "10 PRINTLN \"first\"\n20 PRINTLN \"second\"\n");
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"links", "prog.bas", "real"}));
  // The listing of the scratch folder shows just its top level, so the target's folder is counted
  // by itself: one entry means that no temporary file stayed there.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "real"), fs::directory_iterator()), 1);
}

TEST(SaveToDisk, AFolderWithoutWritePermissionKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
  const ScratchDirectory folder;
  const fs::path locked = folder.path() / "locked";
  fs::create_directory(locked);
  write_file(locked / "prog.bas", "10 PRINTLN \"old\"\n");
  // Read and search permission let the file be found and read, but without write permission no
  // entry can be added, renamed or removed in the folder.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  // The file itself stays writable. The test still expects a refusal here, not the rewriting in
  // place that a file with two names gets.
  const std::string output = session_in(folder, "10 PRINTLN \"new\"\nSAVE \"locked/prog\"\n");
  // Write permission comes back before the checks, because entries cannot be deleted from a folder
  // that does not allow writing.
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(output, "> > *** ERROR (code 74): Could not save 'locked/prog.bas': Permission denied.\n> ");
  EXPECT_EQ(read_file(locked / "prog.bas"), "10 PRINTLN \"old\"\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}

TEST(SaveToDisk, AFileWithoutWritePermissionIsLeftAlone) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes any file";
  const ScratchDirectory folder;
  write_file(folder.path() / "prog.bas", "10 PRINTLN \"old\"\n");
  // The folder stays writable, and the file system would let a new file be renamed over a
  // read-only one. The refusal must therefore come from the permission of the file itself.
  fs::permissions(folder.path() / "prog.bas", fs::perms::owner_read);
  EXPECT_EQ(session_in(folder, "10 PRINTLN \"new\"\nSAVE \"prog\"\nLIST\n"),
            "> > *** ERROR (code 74): Could not save 'prog.bas': Permission denied.\n> 10 PRINTLN \"new\"\n> ");
  EXPECT_EQ(read_file(folder.path() / "prog.bas"), "10 PRINTLN \"old\"\n");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"prog.bas"});
}

TEST(SaveToDisk, SavingIntoAMissingFolderReportsTheReason) {
  const ScratchDirectory folder;
  EXPECT_EQ(session_in(folder, "10 PRINTLN 1\nSAVE \"missing/prog\"\nLIST\n"),
            "> > *** ERROR (code 74): Could not save 'missing/prog.bas': No such file or directory.\n"
            "> 10 PRINTLN 1\n> ");
  // SAVE does not create the folder that is missing from the path.
  EXPECT_TRUE(folder.entries().empty());
}

TEST(SaveToDisk, TheProgramOutlivesTheSessionThatSavedIt) {
  const ScratchDirectory folder;
  const std::string typed =
      "30 PRINTLN \"three\"\n10    PRINTLN \"one\"\n20 PRINTLN \"two\"\n25 REM gone\n25\n40 GOSUB 100\n50 END\n"
      "100 PRINTLN \"sub\"\n110 RETURN\n";
  const std::string listing =
      "10 PRINTLN \"one\"\n20 PRINTLN \"two\"\n30 PRINTLN \"three\"\n40 GOSUB 100\n50 END\n100 PRINTLN \"sub\"\n110 RETURN\n";
  // Nine typed lines and LIST make the ten prompts before the listing; the two after it belong to
  // SAVE and the end of input.
  EXPECT_EQ(session_in(folder, typed + "LIST\nSAVE \"keep\"\n"), prompts(10) + listing + "> > ");
  // SAVE writes the program as LIST shows it.
  EXPECT_EQ(read_file(folder.path() / "keep.bas"), listing);

  EXPECT_EQ(session_in(folder, "LOAD \"keep\"\nLIST\nRUN\n"), "> > " + listing + "> one\ntwo\nthree\nsub\n> ");
  EXPECT_EQ(session_in(folder, "LIST\n", {"-i", "keep.bas"}), "> " + listing + "> ");
}

// A LOAD that fails, with a program and a variable in memory before it.
struct FailedLoadCase {
  // Names the case in test reports and becomes part of the test's name, so it must be unique and
  // hold letters, digits or underscores.
  const char* name;
  const char* file_name;   // what LOAD is given
  std::string bytes;       // written to `file_name` with .bas, unless empty
  bool as_folder;          // make a folder of that name instead
  const char* error_line;  // the error reported
};

// googletest finds this function by argument-dependent lookup and shows the case name for a
// parameter; without it the report would dump the raw bytes of the struct.
void PrintTo(const FailedLoadCase& c, std::ostream* os) { *os << c.name; }

class FailedLoad : public testing::TestWithParam<FailedLoadCase> {};

TEST_P(FailedLoad, AFailureChangesNeitherProgramNorVariables) {
  const FailedLoadCase& c = GetParam();
  const ScratchDirectory folder;
  const fs::path path = folder.path() / (std::string(c.file_name) + ".bas");
  // as_folder wins over bytes. With neither set nothing is created, which is the case of the
  // missing file.
  if (c.as_folder) {
    fs::create_directory(path);
  } else if (!c.bytes.empty()) {
    write_file(path, c.bytes);
  }
  EXPECT_EQ(session_in(folder, "10 PRINTLN \"kept\"\nA = 5\nLOAD \"" + std::string(c.file_name) + "\"\nLIST\nVARS\n"),
            std::string("> > > ") + c.error_line +
                "\n> 10 PRINTLN \"kept\"\n"
                "> Please note: The list below only displays variables that have an associated value.\n"
                "A = 5.000000000000000\n> ");
}

std::string binary_bytes() {
  std::string bytes = "10 PRINTLN 1\n";
  for (int i = 0; i < 64; ++i) bytes += static_cast<char>(i * 7 % 256);  // holds NULs
  return bytes + "\n20 PRINTLN 2\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedLoad,
    testing::Values(
        FailedLoadCase{"MissingFile", "missing", "", false,
                       "*** ERROR (code 75): Could not load 'missing.bas': No such file or directory."},
        FailedLoadCase{"Folder", "folder", "", true, "*** ERROR (code 75): Could not load 'folder.bas': Is a directory."},
        FailedLoadCase{"BinaryFile", "binary", binary_bytes(), false,
                       "*** ERROR (code 77): Could not load 'binary.bas': line 2 is not text."},
        FailedLoadCase{"LineOf1024Characters", "long", "10 PRINTLN 1\n\n20 REM " + std::string(1024 - 7, 'x') + "\n", false,
                       "*** ERROR (code 76): Could not load 'long.bas': line 3 is longer than 1023 characters."},
        // A line that cannot be stored refuses the whole file, wherever it is.
        FailedLoadCase{"StatementWithoutNumber", "typed", "REM a program\n10 PRINTLN 1\nPRINTLN 2\n20 END\n", false,
                       "*** ERROR (code 81): Could not load 'typed.bas': line 3 has no line number."},
        FailedLoadCase{"LineZero", "zero", "10 PRINTLN 1\n0 PRINTLN 0\n", false,
                       "*** ERROR (code 82): Could not load 'zero.bas': line 2 has line number 0."},
        FailedLoadCase{"LineNumberBeyond64Bits", "huge", "10 PRINTLN 1\n99999999999999999999 PRINTLN 1\n", false,
                       "*** ERROR (code 83): Could not load 'huge.bas': line 2 has a line number too large."},
        FailedLoadCase{"LetterOInTheNumber", "letter", "10 PRINTLN 1\n2O PRINTLN 2\n", false,
                       "*** ERROR (code 84): Could not load 'letter.bas': line 2 has no blank after its line number."},
        FailedLoadCase{"NoBlankAfterTheNumber", "noblank", "10 PRINTLN 1\r\n20 END\r\n30PRINTLN \"c\"\r\n", false,
                       "*** ERROR (code 84): Could not load 'noblank.bas': line 3 has no blank after its line number."}),
    [](const testing::TestParamInfo<FailedLoadCase>& info) { return std::string(info.param.name); });

TEST(LoadFromDisk, AFileWithoutReadPermissionIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  const ScratchDirectory folder;
  write_file(folder.path() / "secret.bas", "10 PRINTLN 1\n");
  fs::permissions(folder.path() / "secret.bas", fs::perms::none);
  // LIST prints nothing between the last two prompts: the program is still empty.
  EXPECT_EQ(session_in(folder, "LOAD \"secret\"\nLIST\n"),
            "> *** ERROR (code 75): Could not load 'secret.bas': Permission denied.\n> > ");
}

TEST(LoadFromDisk, LineEndsOfOtherSystemsAreTakenOff) {
  const ScratchDirectory folder;
  write_file(folder.path() / "crlf.bas", "10 PRINTLN \"one\"\r\n20 PRINTLN \"two\"\r\n");
  write_file(folder.path() / "cr.bas", "10 PRINTLN \"one\"\r20 PRINTLN \"two\"\r");
  const std::string listed = "10 PRINTLN \"one\"\n20 PRINTLN \"two\"\n> one\ntwo\n";
  EXPECT_EQ(session_in(folder, "LOAD \"crlf\"\nLIST\nRUN\n"), "> > " + listed + "> ");
  EXPECT_EQ(session_in(folder, "LOAD \"cr\"\nLIST\nRUN\n"), "> > " + listed + "> ");
}

TEST(LoadFromDisk, AByteOrderMarkAShebangLineCommentsBlankLinesAndRunAreSkippedAndIndentedLinesKept) {
  const ScratchDirectory folder;
  write_file(folder.path() / "script.bas",
             "\xEF\xBB\xBF#!/usr/bin/env basic\nREM the heading\n\n   20 PRINTLN \"d\"\n10 PRINTLN \"a\"\n \t\n  run \n");
  EXPECT_EQ(session_in(folder, "LOAD \"script\"\nLIST\nRUN\n"), "> > 10 PRINTLN \"a\"\n20 PRINTLN \"d\"\n> a\nd\n> ");
  // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
  // follows: "\xBF10" would be read as one escape, too large for a char.
  write_file(folder.path() / "bom.bas", "\xEF\xBB\xBF" "10 PRINTLN \"first\"\n");
  const RunResult run = run_in(folder, "", {"bom.bas"});
  EXPECT_EQ(run.output, "first\n");
  EXPECT_EQ(run.exit_status, 0);
}

// A program file given on the command line runs as a script.
TEST(Script, RunsWithoutBannerOrPromptsAndSkipsTheRunLineOfTheFile) {
  const ScratchDirectory folder;
  write_file(folder.path() / "hello.bas", "#!/usr/bin/env basic\n10 PRINTLN \"hello\"\n20 END\n30 PRINTLN \"not run\"\nRUN\n");
  const RunResult run = run_in(folder, "", {"hello.bas"});
  // A single "hello" shows that the RUN line of the file does not start the program a second time.
  EXPECT_EQ(run.output, "hello\n");
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(Script, ReadsInputFromStandardInput) {
  const ScratchDirectory folder;
  write_file(folder.path() / "sum.bas",
             "10 LET S = 0\n20 INPUT \"? \", X\n30 IF X = 0 THEN GOTO 60\n40 LET S = S + X\n50 GOTO 20\n"
             "60 PREC 0\n70 PRINTLN \"sum \", S\n");
  // 3 + 4 + 5 = 12, and the 0 ends the loop, hence four prompts. They run together because the
  // input is not echoed. PREC 0 makes the sum print without decimals.
  const RunResult run = run_in(folder, "3\n4\n5\n0\n", {"sum.bas"});
  EXPECT_EQ(run.output, "? ? ? ? sum 12\n");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(Script, AnErrorReportedGoesToStandardErrorWithItsLineAndGivesExitStatusOne) {
  const ScratchDirectory folder;
  write_file(folder.path() / "bad.bas", "10 PRINTLN \"start\"\n20 GOTO 99\n");
  const RunResult run = run_in(folder, "", {"bad.bas"});
  EXPECT_EQ(run.output, "start\n");
  EXPECT_EQ(run.error_output, "bad.bas:20: *** ERROR (code 21): Unknown line number in GOTO statement.\n");
  EXPECT_EQ(run.exit_status, 1);

  // The language changes the message, not the "FILE:LINE: " in front of it nor what the program
  // prints.
  const RunResult portuguese = run_in(folder, "", {"--lang", "pt", "bad.bas"});
  EXPECT_EQ(portuguese.output, "start\n");
  EXPECT_EQ(portuguese.error_output, "bad.bas:20: *** ERRO (codigo 21): Numero de linha desconhecido na instrucao GOTO.\n");
  EXPECT_EQ(portuguese.exit_status, 1);
}

// It is named as a run error is: "FILE:LINE: " at the line at fault, or
// "FILE: " when the file cannot be read.
TEST(Script, AFileThatCannotBeLoadedGivesExitStatusTwo) {
  const ScratchDirectory folder;
  // The name is taken as it is given: prog.bas is there, prog is not.
  write_file(folder.path() / "prog.bas", "10 PRINTLN 1\n");
  fs::create_directory(folder.path() / "folder");
  write_file(folder.path() / "nul.bas", std::string("10 PRINTLN 1\n20 PRINTLN \0\n", 27));
  write_file(folder.path() / "zero.bas", "0 PRINTLN 0\n10 PRINTLN 1\n");
  write_file(folder.path() / "typed.bas", "10 PRINTLN 1\n\nPRINTLN 2\n");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"prog"}, "prog: *** ERROR (code 75): Could not load 'prog': No such file or directory.\n"},
      {{"folder"}, "folder: *** ERROR (code 75): Could not load 'folder': Is a directory.\n"},
      {{"nul.bas"}, "nul.bas:2: *** ERROR (code 77): Could not load 'nul.bas': line 2 is not text.\n"},
      // Reading stops at the first NUL: an endless file ends too.
      {{"/dev/zero"}, "/dev/zero:1: *** ERROR (code 77): Could not load '/dev/zero': line 1 is not text.\n"},
      {{"--lang=pt", "prog"}, "prog: *** ERRO (codigo 75): Nao foi possivel carregar 'prog': Arquivo ou diretorio inexistente.\n"},
      {{"-i", "prog"}, "prog: *** ERROR (code 75): Could not load 'prog': No such file or directory.\n"},
      {{"zero.bas"}, "zero.bas:1: *** ERROR (code 82): Could not load 'zero.bas': line 1 has line number 0.\n"},
      {{"-i", "zero.bas"}, "zero.bas:1: *** ERROR (code 82): Could not load 'zero.bas': line 1 has line number 0.\n"},
      {{"--lang", "pt", "-i", "typed.bas"},
       "typed.bas:3: *** ERRO (codigo 81): Nao foi possivel carregar 'typed.bas': a linha 3 nao tem numero de linha.\n"},
      {{"typed.bas", "--lang", "pt"},
       "typed.bas:3: *** ERRO (codigo 81): Nao foi possivel carregar 'typed.bas': a linha 3 nao tem numero de linha.\n"},
  };
  for (const auto& [arguments, error] : cases) {
    // The input holds a statement that would print; the empty output shows that no session starts
    // after a failed load, with -i neither. Status 2 sets this apart from the 1 of an error during
    // the run.
    const RunResult run = run_in(folder, "PRINTLN 1\n", arguments);
    EXPECT_EQ(run.output, "") << arguments.back();
    EXPECT_EQ(run.error_output, error);
    EXPECT_EQ(run.exit_status, 2) << arguments.back();
  }
}

TEST(Script, InputAtTheEndOfInputEndsTheScriptAtOnce) {
  const ScratchDirectory folder;
  write_file(folder.path() / "ask.bas", "5 LET X = 1\n10 INPUT X\n20 IF X <> 0 THEN GOTO 10\n30 PRINTLN \"not reached\"\n");
  const auto start = std::chrono::steady_clock::now();
  const RunResult run = run_in(folder, "7\n", {"ask.bas"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(run.output, "X: X: ");
  EXPECT_EQ(run.error_output, "ask.bas:10: *** ERROR (code 41): A variable only accepts a numeric value.\n");
  EXPECT_EQ(run.exit_status, 1);
}

TEST(Script, ANameAfterDoubleDashIsAFileEvenWhenItLooksLikeAnOption) {
  const ScratchDirectory folder;
  write_file(folder.path() / "-i", "10 PRINTLN \"dash\"\n");
  // After "--" the "-i" is a file name; before it, it would be an option that lacks its file.
  const RunResult run = run_in(folder, "", {"--", "-i"});
  EXPECT_EQ(run.output, "dash\n");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(Script, CtrlCStopsItWithExitStatus130) {
  const ScratchDirectory folder;
  write_file(folder.path() / "loop.bas", "5 PRINTLN \"started\"\n10 GOTO 10\n");
  RunOptions options;
  options.arguments = {"loop.bas"};
  options.working_directory = folder.path();
  basic_test::InteractiveBasic basic(options);
  // Waiting for the line that the program prints makes sure that the interrupt meets the running
  // loop and not the start-up.
  ASSERT_TRUE(basic.wait_for_output_ending("started\n", 5000ms)) << basic.output();
  basic.interrupt();
  ASSERT_TRUE(basic.wait_for_output_ending("*** Break in line 10\n", 5000ms)) << basic.output();
  const RunResult run = basic.finish(10s);
  EXPECT_FALSE(run.timed_out);
  // The process must exit by itself with 130, the shell's 128 + 2 for SIGINT, and not be killed by
  // the signal.
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 130);
  EXPECT_EQ(run.output, "started\n\n*** Break in line 10\n");
}

TEST(Script, CtrlCWhileInputWaitsStopsItWithExitStatus130) {
  const ScratchDirectory folder;
  write_file(folder.path() / "ask.bas", "10 INPUT \"N? \", N\n20 PRINTLN \"not reached\"\n");
  RunOptions options;
  options.arguments = {"ask.bas"};
  options.working_directory = folder.path();
  basic_test::InteractiveBasic basic(options);
  ASSERT_TRUE(basic.wait_for_output_ending("N? ", 5000ms)) << basic.output();
  // The prompt is seen before the interpreter is sure to be waiting for input; the pause gives it
  // time to get there, so that the wait itself is interrupted.
  std::this_thread::sleep_for(100ms);
  basic.interrupt();
  ASSERT_TRUE(basic.wait_for_output_ending("*** Break in line 10\n", 5000ms)) << basic.output();
  const RunResult run = basic.finish(10s);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 130);
  // The line end before the message closes the line that the prompt "N? " left open.
  EXPECT_EQ(run.output, "N? \n*** Break in line 10\n");
}

TEST(LoadedSession, DashIShowsThePromptWithTheProgramLoadedButNotRun) {
  const ScratchDirectory folder;
  write_file(folder.path() / "hello.bas", "10 PRINTLN \"hello\"\n");
  EXPECT_EQ(session_in(folder, "LIST\nRUN\n", {"-i", "hello.bas"}), "> 10 PRINTLN \"hello\"\n> hello\n> ");
}

// Built from the interpreter's own banner and texts, so a change of wording there needs no change
// here.
std::string portuguese_header() {
  std::ostringstream out;
  basic::print_banner(out);
  out << "  " << basic::ui_text_pt(basic::LB_UI_HINT) << "\n\n";
  return out.str();
}

TEST(LoadedSession, LangPtStartsInPortuguese) {
  const ScratchDirectory folder;
  write_file(folder.path() / "hello.bas", "10 PRINTLN \"ola\"\n");
  const std::string expected = portuguese_header() + "> *** ERRO (codigo 21): Numero de linha desconhecido na instrucao GOTO.\n> ";
  // The first element is spelled out as a vector so that the type of the list can be deduced; the
  // bare braces after it then convert. The cases cover both spellings of the option, a value in
  // capitals, and the option after the file.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--lang", "pt"}, {"--lang=pt"}, {"--lang", "PT"}, {"-i", "hello.bas", "--lang", "pt"}}) {
    const RunResult run = run_in(folder, "GOTO 99\n", arguments);
    // In a session the error goes to the standard output and the status stays 0, while a script
    // sends it to the standard error and ends with 1.
    EXPECT_EQ(run.output, expected) << arguments[0];
    EXPECT_EQ(run.exit_status, 0);
  }
  const RunResult english = run_in(folder, "GOTO 99\n", {"--lang", "en"});
  EXPECT_EQ(english.output,
            basic_test::startup_header() + "> *** ERROR (code 21): Unknown line number in GOTO statement.\n> ");
}

TEST(Options, HelpAndVersionPrintOnStandardOutput) {
  const ScratchDirectory folder;
  const RunResult help = run_in(folder, "PRINTLN 1\n", {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.error_output, "");
  // rfind with position 0 can match at the very start alone, so this tests for a prefix without
  // searching the rest.
  EXPECT_EQ(help.output.rfind(kUsage, 0), 0u) << help.output;
  EXPECT_NE(help.output.find("\n  -i FILE "), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("\n  --lang en|pt "), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("\n  --disassemble FILE\n"), std::string::npos) << help.output;
  // Numbers print with decimals by default, so the PRINTLN 1 on the input would leave "1.000" in
  // the output.
  EXPECT_EQ(help.output.find("1.000"), std::string::npos) << "the input was run";

  // -h is --help, as for every tool.
  const RunResult short_form = run_in(folder, "PRINTLN 1\n", {"-h"});
  EXPECT_EQ(short_form.exit_status, 0);
  EXPECT_EQ(short_form.output, help.output);

  const RunResult portuguese = run_in(folder, "", {"--help", "--lang", "pt"});
  EXPECT_EQ(portuguese.exit_status, 0);
  EXPECT_EQ(portuguese.output.rfind(kUsagePt, 0), 0u) << portuguese.output;
  EXPECT_NE(portuguese.output.find("\n  -i "), std::string::npos) << portuguese.output;

  const RunResult version = run_in(folder, "PRINTLN 1\n", {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.error_output, "");
  EXPECT_EQ(version.output, "basic 0.1 (preview build)\n");
}

// --disassemble shows the image of the file's lines and runs nothing, neither
// the program nor the input; a file it cannot load is reported as -i does.
TEST(Options, DisassembleShowsTheLinesOfTheFileAndRunsNothing) {
  const ScratchDirectory folder;
  write_file(folder.path() / "a.bas", "10 PRINTLN 7\n20 SAVE \"b\"\nRUN\n");
  const RunResult run = run_in(folder, "PRINTLN 5\n", {"--disassemble", "a.bas"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(run.output.rfind("10 PRINTLN 7\n  0  ", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("\n20 SAVE \"b\"\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nout of line:\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(".000"), std::string::npos) << "the program or the input was run";
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"a.bas"});

  const RunResult missing = run_in(folder, "", {"--disassemble", "none.bas"});
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_EQ(missing.output, "");
  EXPECT_EQ(missing.error_output,
            "none.bas: *** ERROR (code 75): Could not load 'none.bas': No such file or directory.\n");
}

TEST(Options, AWrongCommandLineNamesTheFaultThenShowsTheUsage) {
  const ScratchDirectory folder;
  write_file(folder.path() / "a.bas", "10 PRINTLN 1\n");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x"}, "basic: unknown option '-x'\n"},
      {{"--verbose", "a.bas"}, "basic: unknown option '--verbose'\n"},
      {{"-i"}, "basic: option '-i' needs a file name\n"},
      {{"--disassemble"}, "basic: option '--disassemble' needs a file name\n"},
      {{""}, "basic: the file name is empty\n"},
      {{"-i", ""}, "basic: the file name is empty\n"},
      {{"a.bas", "b.bas"}, "basic: unexpected argument 'b.bas'\n"},
      {{"--lang", "fr"}, "basic: unknown language 'fr' (en or pt)\n"},
      {{"--lang=xx", "a.bas"}, "basic: unknown language 'xx' (en or pt)\n"},
      {{"--lang"}, "basic: option '--lang' needs a language (en or pt)\n"},
  };
  for (const auto& [arguments, fault] : cases) {
    const RunResult run = run_in(folder, "PRINTLN 1\n", arguments);
    EXPECT_EQ(run.output, "") << arguments[0];
    // The fault and the usage both go to the standard error, which leaves the standard output
    // empty for a command line that was refused.
    EXPECT_EQ(run.error_output, fault + kUsage) << arguments[0];
    EXPECT_EQ(run.exit_status, 2) << arguments[0];
  }
  // --lang pt speaks Portuguese wherever it stands, after the fault too.
  const std::pair<std::vector<std::string>, std::string> portuguese[] = {
      {{"-x", "--lang", "pt"}, "basic: opcao desconhecida '-x'\n"},
      {{"--lang=pt", "-i"}, "basic: a opcao '-i' precisa de um nome de arquivo\n"},
      {{"a.bas", "b.bas", "--lang", "pt"}, "basic: argumento inesperado 'b.bas'\n"},
      {{"--lang=pt", "--", ""}, "basic: o nome do arquivo esta vazio\n"},
  };
  // "-x --lang pt" needs the rest of the line to be read after the fault was met, before the
  // message is written.
  for (const auto& [arguments, fault] : portuguese) {
    const RunResult run = run_in(folder, "PRINTLN 1\n", arguments);
    EXPECT_EQ(run.output, "") << arguments[0];
    EXPECT_EQ(run.error_output, fault + kUsagePt) << arguments[0];
    EXPECT_EQ(run.exit_status, 2) << arguments[0];
  }
}

TEST(InputAtTheEnd, APipedProgramLoopingOnInputReportsOneErrorAndEnds) {
  const ScratchDirectory folder;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(session_in(folder, "5 LET X = 1\n10 INPUT X\n20 IF X <> 0 THEN GOTO 10\nRUN\n"),
            "> > > > X: *** ERROR (code 41): A variable only accepts a numeric value.\n> ");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
