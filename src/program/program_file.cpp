#include "program/program_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace basic {

namespace {

// The longest line the prompt reads as one line.
constexpr std::size_t kMaxProgramLine = 1023;

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, answering 0 or the errno value of a failed close (which can
  // be the first sign of a full disk).
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Removes a file when it goes out of scope, unless told to keep it.
class RemoveUnlessKept {
 public:
  explicit RemoveUnlessKept(std::string path) : path_(std::move(path)) {}
  ~RemoveUnlessKept() {
    if (!kept_) ::unlink(path_.c_str());
  }
  RemoveUnlessKept(const RemoveUnlessKept&) = delete;
  RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// The permissions of a new file, as the user's umask gives them.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

void write_program(std::ostream& out, const ProgramStore& program) {
  for (const auto& [number, node] : program.nodes()) out << number << ' ' << node.line.text << '\n';
}

std::string program_text(const ProgramStore& program) {
  std::string text;
  for (const auto& [number, node] : program.nodes()) {
    text += std::to_string(number);
    text += ' ';
    text += node.line.text;
    text += '\n';
  }
  return text;
}

std::string program_file_name(std::string_view name) {
  std::string file(name);
  // A name that can only be a folder ("dir/", ".", "..") is left as it is.
  const std::filesystem::path last = std::filesystem::path(file).filename();
  if (last.empty() || last == "." || last == "..") return file;
  if (!last.has_extension()) file += ".bas";
  return file;
}

ProgramText parse_program_text(std::string_view bytes) {
  ProgramText result;
  // A text without any line feed ends its lines with carriage returns; one
  // in which every line feed follows a carriage return ends them with both.
  // In any other text a carriage return belongs to its line.
  const bool by_carriage_return = bytes.find('\n') == std::string_view::npos;
  const char line_end = by_carriage_return ? '\r' : '\n';
  bool carriage_return_line_feeds = !by_carriage_return;
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
    if (at == 0 || bytes[at - 1] != '\r') {
      carriage_return_line_feeds = false;
      break;
    }
  }
  std::uint64_t line_number = 0;
  while (!bytes.empty()) {
    ++line_number;
    const std::size_t end = bytes.find(line_end);
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (carriage_return_line_feeds && end != std::string_view::npos) line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos) {
      result.fault = ProgramTextFault::kNotText;
    } else if (line.size() > kMaxProgramLine) {
      result.fault = ProgramTextFault::kLineTooLong;
    }
    if (result.fault != ProgramTextFault::kNone) {
      result.fault_line = line_number;
      result.lines.clear();
      return result;
    }
    if (line_number == 1 && line.substr(0, 2) == "#!") continue;
    if (std::optional<ProgramLine> numbered = split_line_number(line)) result.lines.push_back(std::move(*numbered));
  }
  return result;
}

int DiskFiles::read(const std::string& path, std::string& bytes) {
  bytes.clear();
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return errno;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR && (interrupted_ == nullptr || !interrupted_->load(std::memory_order_relaxed))) continue;
      return errno;
    }
    if (count == 0) return 0;
    const std::string_view chunk(buffer, static_cast<std::size_t>(count));
    bytes.append(chunk);
    // A NUL byte makes the file no program text: what follows is not needed
    // (and /dev/zero would never end).
    if (chunk.find('\0') != std::string_view::npos) return 0;
  }
}

int DiskFiles::write(const std::string& path, std::string_view bytes) {
  // Through a symbolic link, the file it names is replaced.
  std::string target = path;
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) return EISDIR;
  // A file the user may not write is not replaced behind its back.
  if (exists && ::access(path.c_str(), W_OK) != 0) return errno;
  if (exists) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
      if (resolved) target = resolved.get();
    }
  }
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  std::string temporary = (folder.empty() ? std::string(".") : folder.string()) + "/.basic-save-XXXXXX";
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) return errno;
  RemoveUnlessKept temporary_file(temporary);
  if (const int error = write_all(file.get(), bytes)) return error;
  // The new file gets the old one's permissions, or those of any new file.
  if (::fchmod(file.get(), exists ? (status.st_mode & 07777) : new_file_mode()) != 0) return errno;
  if (::fsync(file.get()) != 0) return errno;
  if (const int error = file.close()) return error;
  if (::rename(temporary.c_str(), target.c_str()) != 0) return errno;
  temporary_file.keep();
  // The rename itself reaches the disk with its folder.
  FileDescriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return 0;
}

int MemoryFiles::read(const std::string& path, std::string& bytes) {
  const auto found = files.find(path);
  if (found != files.end()) {
    bytes = found->second;
    return 0;
  }
  if (fallback == nullptr) return ENOENT;
  bytes = *fallback;
  return 0;
}

int MemoryFiles::write(const std::string& path, std::string_view bytes) {
  files[path] = std::string(bytes);
  return 0;
}

}  // namespace basic
