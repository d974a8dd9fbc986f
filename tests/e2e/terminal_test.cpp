// At a terminal: what is typed or pasted is stored as typed, Tab brings a
// stored line back and completes keywords, unsaved work is not dropped
// without a word, the history survives other sessions and the end of the
// terminal, INPUT's message shows as printed, and a stopped session draws
// its line again. Run on a pseudo-terminal in the C locale.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/run_basic.h"

namespace {

using namespace std::chrono_literals;
using basic_test::plain_terminal_text;
using basic_test::RunResult;
using basic_test::ScratchDirectory;
using basic_test::TerminalBasic;

#if !BASIC_TEST_LINE_EDITING
#define SKIP_WITHOUT_LINE_EDITING() GTEST_SKIP() << "built without line editing"
#else
#define SKIP_WITHOUT_LINE_EDITING() (void)0
#endif

TerminalBasic::Options in_home(const ScratchDirectory& home) {
  TerminalBasic::Options options;
  options.home = home.path();
  return options;
}

// Types a line at the prompt and waits for the next prompt.
void enter(TerminalBasic& basic, const std::string& keys) {
  const std::size_t before = basic.output().size();
  basic.type(keys);
  ASSERT_TRUE(basic.wait_for("> ", 5s, before)) << "no prompt after " << keys << ", output: " << basic.output();
}

// What LIST shows now, as plain lines.
std::string listing(TerminalBasic& basic) {
  const std::size_t before = basic.output().size();
  basic.type("LIST\r");
  EXPECT_TRUE(basic.wait_for("LIST\r\n", 5s, before)) << basic.output();
  const std::size_t start = basic.output().find("LIST\r\n", before) + 6;
  EXPECT_TRUE(basic.wait_for("> ", 5s, start)) << basic.output();
  const std::size_t end = basic.output().find("> ", start);
  std::string text = plain_terminal_text(basic.output().substr(start, end - start));
  // Under a heavy load the line editor may draw the typed line once more
  // before it runs (seen once in a sanitized build); the listing follows.
  while (text.rfind("LIST\n", 0) == 0) text.erase(0, 5);
  return text;
}

// The lines of a history file, its escapes (\040 for a blank) read back.
std::string history_lines(const std::filesystem::path& file) {
  const std::string text = basic_test::read_file(file);
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
      lines.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
      i += 3;
    } else {
      lines.push_back(text[i]);
    }
  }
  return lines;
}

constexpr char kUnsavedWarning[] =
    "The program has changes that are not saved: SAVE \"<file>\" keeps them. "
    "Do the same again to go on without them.";

// Leaves with EXIT, a second one when the first warned of unsaved work.
void end_session(TerminalBasic& basic) {
  const std::size_t before = basic.output().size();
  basic.type("EXIT\r");
  if (basic.wait_for(kUnsavedWarning, 1s, before)) basic.type("EXIT\r");
  const RunResult run = basic.finish();
  EXPECT_TRUE(run.exited) << run.output;
  EXPECT_EQ(run.exit_status, 0);
}

// A line too long typed at the editor is refused whole: cut after 1023
// characters, its tail would be a CLEAR of its own.
TEST(Terminal, ALineTooLongTypedAtTheEditorIsRefusedWholeAndTheProgramStays) {
  SKIP_WITHOUT_LINE_EDITING();
  const ScratchDirectory home;
  TerminalBasic basic(in_home(home));
  ASSERT_TRUE(basic.wait_for("> ", 5s));
  enter(basic, "10 PRINTLN \"keep me\"\r");
  const std::size_t before = basic.output().size();
  enter(basic, "REM" + std::string(1019, 'x') + "CLEAR\r");
  EXPECT_NE(plain_terminal_text(basic.output().substr(before))
                .find("*** ERROR (code 79): The line is longer than 1023 characters: nothing of it was stored or run.\n> "),
            std::string::npos)
      << basic.output().substr(before);
  EXPECT_EQ(listing(basic), "10 PRINTLN \"keep me\"\n");
  end_session(basic);
}

TEST(Terminal, AccentedLettersTypedInTheCLocaleAreStoredAsTyped) {
  SKIP_WITHOUT_LINE_EDITING();
  const ScratchDirectory home;
  TerminalBasic basic(in_home(home));
  ASSERT_TRUE(basic.wait_for("> ", 5s));
  enter(basic, "10 PRINTLN \"Olá, João\"\r");
  EXPECT_EQ(listing(basic), "10 PRINTLN \"Olá, João\"\n");
  // Numbers are still written the C way.
  enter(basic, "PRINTLN 1.5\r");
  EXPECT_NE(basic.output().find("1.500000000000000\r\n"), std::string::npos) << basic.output();
  end_session(basic);
}

TEST(Terminal, PastedAndTypedTabsAndLinesAreStoredAsThroughAPipe) {
  SKIP_WITHOUT_LINE_EDITING();
  const std::string program = "10\tPRINTLN \"a\tb\"\n20 PRINTLN 2\n30 PRINTLN 3\n40 PRINTLN\t4\n";
  const RunResult piped = basic_test::run_basic(program + "LIST\n");
  // The blank after a line number is not kept; the tab inside the text is.
  const std::string expected = "10 PRINTLN \"a\tb\"\n20 PRINTLN 2\n30 PRINTLN 3\n40 PRINTLN\t4\n";
  ASSERT_NE(piped.output.find("> > > > > " + expected + "> "), std::string::npos) << piped.output;

  const ScratchDirectory home;
  TerminalBasic basic(in_home(home));
  ASSERT_TRUE(basic.wait_for("> ", 5s));
  // Two whole lines and the start of a third in one paste (a terminal
  // sends its line ends as carriage returns); the third is finished by hand.
  basic.type("\x1b[200~10\tPRINTLN \"a\tb\"\r20 PRINTLN 2\r30 PRINTLN\x1b[201~");
  ASSERT_TRUE(basic.wait_for("30 PRINTLN", 5s)) << basic.output();
  enter(basic, " 3\r");
  // A tab typed after a whole keyword completes nothing: it is a tab.
  enter(basic, "40 PRINTLN\t4\r");
  EXPECT_EQ(listing(basic), expected);
  end_session(basic);
}

TEST(Terminal, HistoryOfTwoSessionsAtOnceIsAppendedAndCutBackWhenLong) {
  SKIP_WITHOUT_LINE_EDITING();
  const ScratchDirectory home;
  const std::filesystem::path file = home.path() / "basic" / "history";
  TerminalBasic first(in_home(home));
  TerminalBasic second(in_home(home));
  ASSERT_TRUE(first.wait_for("> ", 5s));
  ASSERT_TRUE(second.wait_for("> ", 5s));
  enter(first, "PRINTLN 1\r");
  enter(second, "PRINTLN 2\r");
  end_session(first);
  end_session(second);
  EXPECT_EQ(history_lines(file), "_HiStOrY_V2_\nPRINTLN 1\nEXIT\nPRINTLN 2\nEXIT\n");

  // A file grown far past the 1000 lines recalled is cut back to its last
  // 1000 when a session ends.
  std::string long_history = "_HiStOrY_V2_\n";
  for (int i = 1; i <= 2500; ++i) long_history += "PREC" + std::to_string(i) + "\n";
  basic_test::write_file(file, long_history);
  TerminalBasic third(in_home(home));
  ASSERT_TRUE(third.wait_for("> ", 5s));
  end_session(third);
  const std::string kept = history_lines(file);
  EXPECT_EQ(kept.rfind("_HiStOrY_V2_\nPREC1502\nPREC1503\n", 0), 0u) << kept.substr(0, 80);
  EXPECT_EQ(kept.substr(kept.size() - 14), "PREC2500\nEXIT\n");
}

TEST(Terminal, HistoryIsSavedWhenTheTerminalClosesOrTheProcessIsTerminated) {
  SKIP_WITHOUT_LINE_EDITING();
  const struct {
    int signal_number;
    int status;
  } cases[] = {{SIGHUP, 129}, {SIGTERM, 143}};
  for (const auto& ending : cases) {
    const ScratchDirectory home;
    TerminalBasic basic(in_home(home));
    ASSERT_TRUE(basic.wait_for("> ", 5s));
    enter(basic, "PRINTLN 7\r");
    basic.send_signal(ending.signal_number);
    const RunResult run = basic.finish();
    EXPECT_TRUE(run.exited) << ending.signal_number;
    EXPECT_EQ(run.exit_status, ending.status);
    EXPECT_EQ(history_lines(home.path() / "basic" / "history"), "_HiStOrY_V2_\nPRINTLN 7\n") << ending.signal_number;
  }
}

TEST(Terminal, AnInputMessageLongerThanTheWindowShowsOnce) {
  SKIP_WITHOUT_LINE_EDITING();
  const ScratchDirectory home;
  TerminalBasic::Options options = in_home(home);
  options.columns = 20;
  TerminalBasic basic(options);
  ASSERT_TRUE(basic.wait_for("> ", 5s));
  enter(basic, "10 INPUT \"A message longer than the window: \", N\r");
  enter(basic, "20 PRINTLN N\r");
  const std::size_t at_run = basic.output().size();
  basic.type("RUN\r");
  ASSERT_TRUE(basic.wait_for("window: ", 5s, at_run)) << basic.output();
  enter(basic, "42\r");
  const std::string shown = basic.output().substr(at_run);
  EXPECT_EQ(shown.find("A message"), shown.rfind("A message")) << shown;
  EXPECT_NE(shown.find("42.000000000000000"), std::string::npos) << shown;
  end_session(basic);
}

TEST(Terminal, CtrlDAtInputEndsTheMessageLineBeforeTheError) {
  SKIP_WITHOUT_LINE_EDITING();
  const ScratchDirectory home;
  TerminalBasic basic(in_home(home));
  ASSERT_TRUE(basic.wait_for("> ", 5s));
  enter(basic, "10 INPUT \"Number? \", N\r");
  const std::size_t at_run = basic.output().size();
  basic.type("RUN\r");
  // The message, then the editor drawing it again as its prompt: only then
  // does the editor read the keys.
  ASSERT_TRUE(basic.wait_for("\x1b[?2004hNumber? ", 5s, at_run)) << basic.output();
  ASSERT_TRUE(basic.wait_for_editor(5s));
  enter(basic, "\x04");
  const std::string shown = plain_terminal_text(basic.output().substr(at_run));
  const std::size_t error = shown.find("*** ERROR (code 41)");
  ASSERT_NE(error, std::string::npos) << shown;
  EXPECT_EQ(shown[error - 1], '\n') << shown;
  end_session(basic);
}

TEST(Terminal, CtrlCTwiceAtThePromptOrInARunLeavesTheSessionGoing) {
  SKIP_WITHOUT_LINE_EDITING();
  const ScratchDirectory home;
  TerminalBasic basic(in_home(home));
  ASSERT_TRUE(basic.wait_for("> ", 5s));
  enter(basic, "10 PRINTLN \"kept\"\r");
  ASSERT_TRUE(basic.wait_for_editor(5s));
  basic.type("PRINTLN 1\x03\x03");
  std::this_thread::sleep_for(100ms);
  const std::size_t at_sleep = basic.output().size();
  basic.type("SLEEP 60000\r");
  ASSERT_TRUE(basic.wait_for("SLEEP 60000\r\n", 5s, at_sleep)) << basic.output();
  std::this_thread::sleep_for(100ms);
  // The second comes before SLEEP looked at the first.
  basic.type("\x03");
  std::this_thread::sleep_for(5ms);
  basic.type("\x03");
  ASSERT_TRUE(basic.wait_for("*** Break", 5s, at_sleep)) << basic.output();
  // The second may also drop the empty line at the prompt that follows.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(listing(basic), "10 PRINTLN \"kept\"\n");
  end_session(basic);
}

// Tab after a line number alone brings the stored line back, ready to be
// changed; after the start of a keyword it completes it, or lists the
// keywords it could become; in a string it is a tab.
TEST(Terminal, TabBringsAStoredLineBackAndCompletesKeywords) {
  SKIP_WITHOUT_LINE_EDITING();
  const ScratchDirectory home;
  TerminalBasic basic(in_home(home));
  ASSERT_TRUE(basic.wait_for("> ", 5s));
  enter(basic, "10 PRINTLN \"x is \"; X\r");
  enter(basic, "20 GOTO 10\r");
  std::size_t before = basic.output().size();
  basic.type("10\t");
  ASSERT_TRUE(basic.wait_for("PRINTLN \"x is \"; X", 5s, before)) << basic.output();
  // The cursor stands at the end of the line brought back.
  enter(basic, "\x7fY\r");
  before = basic.output().size();
  basic.type(" 20 \t");
  ASSERT_TRUE(basic.wait_for("GOTO 10", 5s, before)) << basic.output();
  enter(basic, "0\r");
  // No line 70: a beep, and the line stays as typed.
  before = basic.output().size();
  basic.type("70\t");
  ASSERT_TRUE(basic.wait_for("\a", 5s, before)) << basic.output();
  enter(basic, " PRIN\tLN 7\r");
  enter(basic, "80 got\t 10\r");
  before = basic.output().size();
  basic.type("90 GO\t");
  ASSERT_TRUE(basic.wait_for("GOSUB  GOTO\r\n", 5s, before)) << basic.output();
  enter(basic, "SUB 10\r");
  enter(basic, "95 PRINTLN \"a\tb\"\r");
  EXPECT_EQ(listing(basic),
            "10 PRINTLN \"x is \"; Y\n20 GOTO 100\n70 PRINTLN 7\n80 goto 10\n90 GOSUB 10\n95 PRINTLN \"a\tb\"\n");
  end_session(basic);
}

// EXIT, Ctrl-D and LOAD over a program changed since it was last saved or
// loaded warn once (in the language in force) and do nothing; the same
// again goes ahead. Through a pipe none of them warns.
TEST(Terminal, UnsavedWorkIsNotDroppedWithoutAWord) {
  SKIP_WITHOUT_LINE_EDITING();
  const ScratchDirectory home;
  basic_test::write_file(home.path() / "hello.bas", "10 PRINTLN \"hello\"\n");
  const std::string hello = (home.path() / "hello").string();
  TerminalBasic basic(in_home(home));
  ASSERT_TRUE(basic.wait_for("> ", 5s));
  enter(basic, "10 PRINTLN 1\r");
  std::size_t before = basic.output().size();
  enter(basic, "EXIT\r");
  EXPECT_NE(basic.output().find(kUnsavedWarning, before), std::string::npos) << basic.output();
  enter(basic, "LOAD \"" + hello + "\"\r");
  EXPECT_EQ(listing(basic), "10 PRINTLN \"hello\"\n");
  // Loaded and unchanged: a second LOAD warns of nothing.
  before = basic.output().size();
  enter(basic, "LOAD \"" + hello + "\"\r");
  EXPECT_EQ(basic.output().find(kUnsavedWarning, before), std::string::npos) << basic.output();
  enter(basic, "30 PRINTLN 3\r");
  before = basic.output().size();
  enter(basic, "LOAD \"" + hello + "\"\r");
  EXPECT_NE(basic.output().find(kUnsavedWarning, before), std::string::npos) << basic.output();
  EXPECT_EQ(listing(basic), "10 PRINTLN \"hello\"\n30 PRINTLN 3\n");
  enter(basic, "LANG PT\r");
  ASSERT_TRUE(basic.wait_for_editor(5s));
  before = basic.output().size();
  enter(basic, "40 PRINTLN 4\r");
  enter(basic, "\x04");
  EXPECT_NE(basic.output().find("O programa tem alteracoes que nao foram salvas", before), std::string::npos)
      << basic.output();
  enter(basic, "SAVE \"" + (home.path() / "kept").string() + "\"\r");
  basic.type("EXIT\r");
  const RunResult run = basic.finish();
  EXPECT_TRUE(run.exited && run.exit_status == 0) << run.output;
  EXPECT_EQ(basic_test::read_file(home.path() / "kept.bas"), "10 PRINTLN \"hello\"\n30 PRINTLN 3\n40 PRINTLN 4\n");

  const RunResult piped = basic_test::run_basic("10 PRINTLN 1\nLOAD \"" + hello + "\"\nLIST\n20 PRINTLN 2\nEXIT\nLIST\n");
  EXPECT_EQ(piped.output, basic_test::startup_header() + "> > > 10 PRINTLN \"hello\"\n> > ") << piped.output;
}

// Stopped while a line is typed (Ctrl-Z), then continued (fg) after the
// shell took the terminal back: the editor has the terminal again and draws
// the prompt and the line typed so far where the cursor is.
TEST(Terminal, AStoppedSessionDrawsItsLineAgainWhenContinued) {
  SKIP_WITHOUT_LINE_EDITING();
  const ScratchDirectory home;
  TerminalBasic basic(in_home(home));
  ASSERT_TRUE(basic.wait_for("> ", 5s));
  ASSERT_TRUE(basic.wait_for_editor(5s));
  basic.type("10 PRI");
  ASSERT_TRUE(basic.wait_for("10 PRI", 5s)) << basic.output();
  basic.send_signal(SIGSTOP);
  std::this_thread::sleep_for(100ms);
  basic.set_canonical_mode();
  const std::size_t before = basic.output().size();
  basic.send_signal(SIGCONT);
  ASSERT_TRUE(basic.wait_for("> 10 PRI", 5s, before)) << basic.output();
  ASSERT_TRUE(basic.wait_for_editor(5s));
  enter(basic, "NT 5\r");
  EXPECT_EQ(listing(basic), "10 PRINT 5\n");
  end_session(basic);
}

}  // namespace
