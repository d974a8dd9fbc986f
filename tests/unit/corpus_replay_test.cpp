// Every seed of the fuzz corpus, typed at a fresh interpreter once with
// stored lines parsed each time they run and once with them compiled: both
// sessions must print exactly the same. The fuzz target makes the same
// check, but it is built only with clang's fuzzer; this one runs in every
// build. The seeds are dealt out to shards that ctest runs in parallel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/two_paths.h"

namespace basic_test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kShards = 16;

// The seed files, sorted by name, so that every shard sees the same list.
const std::vector<fs::path>& corpus_files() {
  static const std::vector<fs::path> files = [] {
    std::vector<fs::path> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(BASIC_FUZZ_CORPUS_DIR, error)) {
      if (entry.is_regular_file()) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }();
  return files;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Bytes as a C string literal would show them.
std::string escaped(std::string_view bytes) {
  std::string result;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      result += "\\n";
    } else if (c == '\\' || c == '"') {
      result += '\\';
      result += c;
    } else if (byte < 32 || byte >= 127) {
      static constexpr char kHex[] = "0123456789abcdef";
      result += "\\x";
      result += kHex[byte >> 4];
      result += kHex[byte & 15];
    } else {
      result += c;
    }
  }
  return result;
}

// Where two outputs part, with some bytes of each from a little before.
std::string first_difference(const std::string& plain, const std::string& compiled) {
  const auto parted = std::mismatch(plain.begin(), plain.end(), compiled.begin(), compiled.end());
  const auto offset = static_cast<std::size_t>(parted.first - plain.begin());
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(plain.begin(), parted.first, '\n'));
  const std::size_t from = offset - std::min<std::size_t>(offset, 40);
  auto excerpt = [&](const std::string& output) {
    std::string quoted(1, '"');
    quoted += escaped(std::string_view(output).substr(std::min(from, output.size()), 160));
    quoted += '"';
    return quoted;
  };
  std::ostringstream report;
  report << "outputs part at byte " << offset << " (output line " << line << "); plain printed " << plain.size()
         << " bytes, compiled " << compiled.size() << "; from byte " << from << ":\n"
         << "  plain:    " << excerpt(plain) << "\n"
         << "  compiled: " << excerpt(compiled);
  return report.str();
}

TEST(CorpusReplay, FindsTheSeeds) {
  // Enough seeds that no shard is empty; a wrong folder would leave none.
  EXPECT_GE(corpus_files().size(), kShards) << "seed folder: " << BASIC_FUZZ_CORPUS_DIR;
}

class CorpusReplayShard : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CorpusReplayShard, BothPathsPrintTheSame) {
  const std::vector<fs::path>& files = corpus_files();
  std::size_t replayed = 0;
  for (std::size_t i = GetParam(); i < files.size(); i += kShards) {
    const std::string input = read_bytes(files[i]);
    const std::string plain = output_on_path(input, basic::ExecutionPath::kPlain);
    const std::string compiled = output_on_path(input, basic::ExecutionPath::kCompiled);
    if (plain != compiled) ADD_FAILURE() << "seed " << files[i].filename().string() << ": " << first_difference(plain, compiled);
    ++replayed;
  }
  EXPECT_GT(replayed, 0u) << "no seed fell to this shard; seed folder: " << BASIC_FUZZ_CORPUS_DIR;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CorpusReplayShard, ::testing::Range<std::size_t>(0, kShards),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return "Shard" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace basic_test
