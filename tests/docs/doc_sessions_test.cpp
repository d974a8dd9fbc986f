// Runs the sessions shown in README.md and docs/*.md through the real binary
// (the convention is in docs/internals.md, "Sessions in the documents"). A
// block fenced as ```session is a dialogue at the prompt: its "> " lines are
// typed, one line each, into a fresh interpreter in an empty folder; what the
// interpreter prints, with each typed line put back after the prompt that
// read it and the last prompt (the one that met the end of the input) left
// out, must be the block exactly. The start-up header is left out too unless
// the block shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_basic.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSessionFence = "```session";
constexpr const char* kPrompt = "> ";

struct Session {
  std::string name;      // test name: file, sanitized, and the block's number in it
  std::string location;  // file:line of the opening fence
  std::vector<std::string> typed;
  std::string block;     // the lines between the fences, each with its line feed
};

// A marked block that cannot be run as a session.
struct Fault {
  std::string location;
  std::string what;
};

struct Documents {
  std::vector<Session> sessions;
  std::vector<Fault> faults;
  std::vector<std::string> files;  // relative to the source folder
};

void PrintTo(const Session& s, std::ostream* os) { *os << s.location; }

std::string sanitize(const std::string& text) {
  std::string name;
  for (char c : text) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A fence line: three backticks after at most three blanks of indentation.
bool is_fence(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first != std::string::npos && first <= 3 && line.compare(first, 3, "```") == 0;
}

void scan_file(const fs::path& root, const std::string& relative, Documents& documents) {
  std::istringstream text(basic_test::read_file(root / relative));
  std::string line;
  int line_number = 0;
  bool in_fence = false;
  Session* open = nullptr;  // the session being read; no other is added meanwhile
  std::string open_location;
  int sessions_in_file = 0;
  while (std::getline(text, line)) {
    ++line_number;
    const std::string location = relative + ":" + std::to_string(line_number);
    if (!in_fence) {
      if (!is_fence(line)) continue;
      in_fence = true;
      open_location = location;
      if (line == kSessionFence) {
        const std::string number = std::to_string(++sessions_in_file);
        documents.sessions.push_back({sanitize(relative) + "_" + number, location, {}, ""});
        open = &documents.sessions.back();
      } else if (line.find("session") != std::string::npos) {
        documents.faults.push_back({location, "a session fence must be exactly " + std::string(kSessionFence)});
      }
      continue;
    }
    if (is_fence(line)) {
      if (open != nullptr && open->typed.empty()) {
        documents.faults.push_back({open->location, "the session types nothing (no line begins with \"> \")"});
      }
      in_fence = false;
      open = nullptr;
      continue;
    }
    if (open == nullptr) continue;
    open->block += line + '\n';
    if (starts_with(line, kPrompt)) open->typed.push_back(line.substr(2));
  }
  if (in_fence) documents.faults.push_back({open_location, "the block is not closed"});
}

const Documents& documents() {
  static const Documents found = [] {
    Documents d;
    const fs::path root(BASIC_SOURCE_DIR);
    d.files.push_back("README.md");
    std::vector<std::string> docs;
    for (const auto& entry : fs::directory_iterator(root / "docs")) {
      if (entry.is_regular_file() && entry.path().extension() == ".md") {
        docs.push_back("docs/" + entry.path().filename().string());
      }
    }
    std::sort(docs.begin(), docs.end());
    d.files.insert(d.files.end(), docs.begin(), docs.end());
    for (const std::string& file : d.files) scan_file(root, file, d);
    return d;
  }();
  return found;
}

// The output as the block shows it: each typed line after the prompt that
// read it. A prompt is "> " at the start of a line of the text shown (the
// prompts of lines that print nothing follow each other in the output);
// the one left without a typed line at the very end met the end of the
// input and is dropped.
std::string as_shown(const std::string& output, const std::vector<std::string>& typed) {
  std::string shown;
  std::size_t next = 0;
  std::size_t at = 0;
  while (at < output.size()) {
    const bool line_start = shown.empty() || shown.back() == '\n';
    if (line_start && output.compare(at, 2, kPrompt) == 0) {
      if (next == typed.size() && at + 2 == output.size()) break;
      shown += kPrompt;
      at += 2;
      if (next < typed.size()) shown += typed[next++] + '\n';
      continue;
    }
    shown += output[at++];
  }
  return shown;
}

TEST(DocSessions, MarkedBlocksAreSessionsAndTheReadmeHasOne) {
  const Documents& d = documents();
  for (const Fault& fault : d.faults) ADD_FAILURE() << fault.location << ": " << fault.what;
  const bool in_readme = std::any_of(d.sessions.begin(), d.sessions.end(),
                                     [](const Session& s) { return starts_with(s.location, "README.md:"); });
  EXPECT_TRUE(in_readme) << "README.md has no " << kSessionFence << " block";
}

class DocSession : public testing::TestWithParam<Session> {};

TEST_P(DocSession, PrintsWhatTheBlockShows) {
  const Session& s = GetParam();
  const basic_test::ScratchDirectory folder;
  basic_test::RunOptions options;
  options.working_directory = folder.path();
  std::string input;
  for (const std::string& line : s.typed) input += line + '\n';
  const basic_test::RunResult run = basic_test::run_basic_with(input, options);
  ASSERT_FALSE(run.timed_out) << s.location << ": the interpreter did not end";
  ASSERT_TRUE(run.exited) << s.location << ": the interpreter did not exit normally";
  EXPECT_EQ(run.exit_status, 0) << s.location;
  EXPECT_EQ(run.error_output, "") << s.location;
  const std::string header = basic_test::startup_header();
  ASSERT_TRUE(starts_with(run.output, header)) << s.location << ": the start-up header is missing";
  // A block that does not begin with a prompt begins with the header.
  const bool shows_header = !starts_with(s.block, kPrompt);
  const std::string output = shows_header ? run.output : run.output.substr(header.size());
  EXPECT_EQ(as_shown(output, s.typed), s.block) << s.location;
}

INSTANTIATE_TEST_SUITE_P(Blocks, DocSession, testing::ValuesIn(documents().sessions),
                         [](const testing::TestParamInfo<Session>& info) { return info.param.name; });

}  // namespace
