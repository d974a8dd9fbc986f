// The rooms of src/ include downward only: every `#include "ROOM/..."` of a
// file names its own room or one below it, and every folder of src/ has its
// place in the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// From the bottom up.
constexpr std::array<std::string_view, 9> kRooms = {
    "messages", "program", "io", "lexer", "parser", "runtime", "statements", "engine", "shell",
};

// The place of a room in the order; kRooms.size() for a folder not in it.
std::size_t rank_of(std::string_view room) {
  return static_cast<std::size_t>(std::find(kRooms.begin(), kRooms.end(), room) - kRooms.begin());
}

TEST(Layering, EveryFolderHasItsPlaceAndEveryIncludePointsDown) {
  const fs::path source = BASIC_SOURCE_DIR;
  std::size_t includes = 0;
  for (const fs::directory_entry& folder : fs::directory_iterator(source)) {
    if (!folder.is_directory()) continue;
    const std::string room = folder.path().filename().string();
    const std::size_t rank = rank_of(room);
    EXPECT_LT(rank, kRooms.size()) << "src/" << room << " has no place in the order of rooms";
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
      std::ifstream in(file.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        constexpr std::string_view kInclude = "#include \"";
        if (line.rfind(kInclude, 0) != 0) continue;
        const std::string target = line.substr(kInclude.size(), line.find('/', kInclude.size()) - kInclude.size());
        ++includes;
        EXPECT_LE(rank_of(target), rank) << "src/" << room << "/" << file.path().filename().string() << ":" << number
                                         << " includes " << target << "/, a room above " << room << "/";
      }
    }
  }
  // The walk saw the sources.
  EXPECT_GT(includes, 100u);
}

}  // namespace
