#include "program/program_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace basic {

namespace {

// The longest line the prompt reads as one line.
constexpr std::size_t kMaxProgramLine = 1023;

// What some editors write at the start of a UTF-8 text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Blanks, or a carriage return left in a line of a text with mixed line ends.
bool is_space(char c) { return is_blank(c) || c == '\r'; }

std::string_view without_leading_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Whether `text` begins with `word`, in any case, followed by a space or
// its end.
bool begins_with_word(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != word[i]) return false;
  }
  return text.size() == word.size() || is_space(text[word.size()]);
}

// Takes one line of a program text (its line end taken off): keeps it in
// `lines` when it is numbered, passes over the lines that may stand in a
// file unnumbered, and answers what is wrong with any other.
ProgramTextFault take_line(std::string_view line, std::uint64_t line_number, std::vector<ProgramLine>& lines) {
  if (line.find('\0') != std::string_view::npos) return ProgramTextFault::kNotText;
  if (line.size() > kMaxProgramLine) return ProgramTextFault::kLineTooLong;
  if (line_number == 1 && line.substr(0, 2) == "#!") return ProgramTextFault::kNone;
  const std::string_view body = without_leading_blanks(line);
  if (!body.empty() && body[0] >= '0' && body[0] <= '9') {
    std::optional<NumberedLine> numbered = split_line_number(body);
    if (!numbered) return ProgramTextFault::kNoBlankAfterNumber;
    switch (numbered->fault) {
      case LineNumberFault::kZero:
        return ProgramTextFault::kLineNumberZero;
      case LineNumberFault::kTooLarge:
        return ProgramTextFault::kLineNumberTooLarge;
      case LineNumberFault::kNone:
        break;
    }
    lines.push_back(std::move(numbered->line));
    return ProgramTextFault::kNone;
  }
  const std::string_view words = trimmed(body);
  if (words.empty() || begins_with_word(words, "REM") || (words.size() == 3 && begins_with_word(words, "RUN"))) {
    return ProgramTextFault::kNone;
  }
  return ProgramTextFault::kNoLineNumber;
}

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

// Writes all of `bytes` at the start of the file and cuts it there.
int overwrite(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(written);
  }
  return ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 ? 0 : errno;
}

// Reads the whole file from its start.
int read_whole(int fd, std::string& bytes) {
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t count = ::pread(fd, buffer, sizeof buffer, at);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) return 0;
    bytes.append(buffer, static_cast<std::size_t>(count));
    at += count;
  }
}

// Gives the contents of the file at `path` (a file with several names) in
// its place, so that every name sees them. A write that fails puts the old
// contents back.
int rewrite_in_place(const std::string& path, std::string_view bytes) {
  FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (file.get() < 0) return errno;
  std::string old;
  if (const int error = read_whole(file.get(), old)) return error;
  int error = overwrite(file.get(), bytes);
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  if (error != 0) {
    if (overwrite(file.get(), old) == 0) ::fsync(file.get());
    return error;
  }
  return file.close();
}

// The file that `path` names once its symbolic links are followed, into
// `target`; a link to a missing file gives that file's name.
int follow_links(const std::string& path, std::string& target) {
  constexpr int kMostLinks = 40;  // as the system itself allows
  target = path;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
    if (links == kMostLinks) return ELOOP;
    std::string next(PATH_MAX, '\0');
    const ssize_t length = ::readlink(target.c_str(), next.data(), next.size());
    if (length < 0) return errno;
    next.resize(static_cast<std::size_t>(length));
    // A relative link is taken from the folder the link is in.
    if (next.empty() || next[0] != '/') {
      const std::filesystem::path folder = std::filesystem::path(target).parent_path();
      if (!folder.empty()) next = (folder / next).string();
    }
    target = std::move(next);
  }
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
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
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
    const ProgramTextFault fault = take_line(line, line_number, result.lines);
    if (fault != ProgramTextFault::kNone) {
      result.fault = fault;
      result.fault_line = line_number;
      result.lines.clear();
      return result;
    }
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
  // Through a symbolic link, the file it names is written, made when missing.
  std::string target;
  if (const int error = follow_links(path, target)) return error;
  struct stat status {};
  const bool exists = ::stat(target.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) return EISDIR;
  // A file the user may not write is not replaced behind its back.
  if (exists && ::access(target.c_str(), W_OK) != 0) return errno;
  // A file with other names keeps them: it is rewritten where it is.
  if (exists && S_ISREG(status.st_mode) && status.st_nlink > 1) return rewrite_in_place(target, bytes);
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  std::string temporary = (folder.empty() ? std::string(".") : folder.string()) + "/.basic-save-XXXXXX";
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) return errno;
  RemoveUnlessKept temporary_file(temporary);
  if (const int error = write_all(file.get(), bytes)) return error;
  if (exists && ::fchown(file.get(), status.st_uid, status.st_gid) != 0 &&
      ::fchown(file.get(), static_cast<uid_t>(-1), status.st_gid) != 0) {
    // Only root may give a file away, and a group is given only by one of
    // its members: the new file stays the user's own.
  }
  // The new file gets the old one's permissions, or those of any new file
  // (after the owner, whose change may drop the set-user-ID bit).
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
