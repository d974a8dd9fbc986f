// Where program files are read and written: the file system, or files kept
// in memory for tests, the fuzzer and the page.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <string_view>

namespace basic {

// Where program files are read and written. Each call answers 0 or the
// errno value of the failure.
class ProgramFiles {
 public:
  virtual ~ProgramFiles() = default;
  // Reads a whole file into `bytes`. Reading may stop early at a NUL byte,
  // since such a file is refused anyway.
  virtual int read(const std::string& path, std::string& bytes) = 0;
  // Replaces the file with `bytes` as a whole or not at all: a failure
  // leaves an existing file as it was.
  virtual int write(const std::string& path, std::string_view bytes) = 0;
};

// The files of the file system, relative to the working directory. A write
// goes to a new file in the same folder, flushed to the disk, given the old
// one's permissions (and owner and group, where it may), which is then
// renamed over the old one; through a symbolic link, to the file it names,
// made when missing. A file with several names (hard links) is rewritten in
// place instead, its old contents written back when that fails. A file the
// user may not write is left alone (EACCES).
class DiskFiles : public ProgramFiles {
 public:
  // A read from a pipe or a terminal can wait: it gives up with EINTR when
  // `interrupted` is raised.
  explicit DiskFiles(const std::atomic<bool>* interrupted = nullptr) : interrupted_(interrupted) {}
  int read(const std::string& path, std::string& bytes) override;
  int write(const std::string& path, std::string_view bytes) override;

 private:
  const std::atomic<bool>* interrupted_;
};

// Files kept in memory, for tests and the fuzzer. A name that is not there
// reads as `fallback` when one is set, otherwise as missing.
class MemoryFiles : public ProgramFiles {
 public:
  int read(const std::string& path, std::string& bytes) override;
  int write(const std::string& path, std::string_view bytes) override;

  std::map<std::string, std::string> files;
  const std::string* fallback = nullptr;
};

}  // namespace basic
