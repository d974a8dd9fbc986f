// The files of the file system and files kept in memory, where SAVE and LOAD
// read and write; a write replaces a file whole or not at all.
#include "io/files.h"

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
