#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/xattr.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace platform {

void console_write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void console_line(std::string_view text) {
  console_write(text);
  std::fwrite("\r\n", 1, 2, stdout);
}

void console_pause(std::string_view text) {
  console_line(text);
  // The prompt has no other flush before the read blocks, so buffered output could stay unseen
  // without this one.
  std::fflush(stdout);
  // An int, not a char, so that EOF stays distinct from every byte value.
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
  }
}

// stat follows symbolic links, so a link to a regular file counts as existing; a folder, a device
// or a dangling link does not.
bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool file_delete(const std::string& path) { return std::remove(path.c_str()) == 0; }

std::FILE* open_file(const std::string& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::read_existing:
      return file_exists(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    case OpenMode::write_replace:
      return std::fopen(path.c_str(), "wb");
    case OpenMode::append_create:
      return std::fopen(path.c_str(), "ab");
    case OpenMode::append_existing:
      return file_exists(path) ? std::fopen(path.c_str(), "ab") : nullptr;
    case OpenMode::read_or_create: {
      if (!file_exists(path)) {
        // Append mode creates the file without emptying it, so content that another process puts
        // there after the check survives.
        std::FILE* f = std::fopen(path.c_str(), "ab");
        if (!f) return nullptr;
        std::fclose(f);
      }
      return std::fopen(path.c_str(), "rb");
    }
    case OpenMode::create_new:
      // The x flag makes fopen fail on an existing file, with no gap between check and creation.
      return std::fopen(path.c_str(), "wbx");
  }
  return nullptr;
}

// LOCK_NB makes the call return at once instead of waiting for an exclusive holder.
bool lock_shared(std::FILE* f) { return ::flock(::fileno(f), LOCK_SH | LOCK_NB) == 0; }

namespace {

FileId id_of(const struct stat& st) {
  return FileId{true, static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino)};
}

// An exclusive advisory lock, waiting for other holders. A file system without locks
// leaves the file unlocked rather than unwritten.
void lock_exclusive(int fd) {
  // Only an interruption by a signal is retried; any other error ends the loop without a lock.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// Writes all of the text (a write may take only part of it); false on an error.
bool write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as a failure, otherwise the loop could spin forever.
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// Writes the text over the file from its start: a regular file is emptied first.
bool rewrite(int fd, std::string_view text) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) return false;
  return write_all(fd, text);
}

// Examples: "a.txt" gives ".", "/a.txt" gives "/", and "x/y/a.txt" gives "x/y".
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a name stands for: the name itself or, for a symbolic link, the name at
// the end of its chain of links (a relative link is read from the link's folder). That
// file may be missing. False for a chain that does not end (a loop).
bool follow_links(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string to(4096, '\0');
    ssize_t n;
    while ((n = ::readlink(target.c_str(), &to[0], to.size())) == static_cast<ssize_t>(to.size()))
      to.resize(to.size() * 2);
    if (n <= 0) return false;
    to.resize(static_cast<std::size_t>(n));
    target = to[0] == '/' ? to : folder_of(target) + "/" + to;
  }
  return false;
}

// Whether a file renamed over the existing one (its stat `st`) is that file to everyone
// who uses it: no other hard link would keep the old text, no access list would be lost,
// and the owner stays (a new file is the process's own).
bool rename_keeps(const std::string& target, const struct stat& st) {
  return st.st_nlink == 1 && st.st_uid == ::geteuid() &&
         ::getxattr(target.c_str(), "system.posix_acl_access", nullptr, 0) < 0;
}

// Gives the new file `fd` the group and mode of the existing one (`st`); false when it
// cannot take them (a group the process is not in, a set-group-ID bit it may not set).
bool takes_owner_and_mode(int fd, const struct stat& st) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  // The group first: a change of group may clear the set-ID bits.
  if (now.st_gid != st.st_gid && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) return false;
  if (::fchmod(fd, st.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0) return false;
  return now.st_uid == st.st_uid && now.st_gid == st.st_gid &&
         (now.st_mode & 07777) == (st.st_mode & 07777);
}

// Creates a new temporary file "~rcwa<pid>-<k>.tmp" in the folder and gives its name in
// `tmp`; -1 when the folder takes no new file.
int create_temporary(const std::string& folder, std::string& tmp) {
  static int count = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = folder + "/~rcwa" + std::to_string(::getpid()) + "-" +
                             std::to_string(count++) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      tmp = name;
      return fd;
    }
    if (errno != EEXIST) break;
  }
  return -1;
}

}  // namespace

FileId file_id(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FileId{};
  return id_of(st);
}

FileId file_id(std::FILE* f) {
  struct stat st;
  if (!f || ::fstat(::fileno(f), &st) != 0) return FileId{};
  return id_of(st);
}

// Two unknown identities are never the same file, although their device and inode numbers are both
// 0.
bool same_file(const FileId& a, const FileId& b) {
  return a.known && b.known && a.dev == b.dev && a.ino == b.ino;
}

std::unique_ptr<WholeFile> WholeFile::open(const std::string& path, OpenMode mode) {
  std::unique_ptr<WholeFile> w(new WholeFile());
  switch (mode) {
    case OpenMode::append_existing:
      if (!file_exists(path)) return nullptr;
      [[fallthrough]];
    case OpenMode::append_create:
      w->fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      w->append_ = true;
      break;
    case OpenMode::create_new:
      w->fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      w->append_ = true;
      if (w->fd_ >= 0) lock_exclusive(w->fd_);
      break;
    case OpenMode::write_replace: {
      std::string target;
      if (!follow_links(path, target)) return nullptr;
      struct stat st;
      const bool exists = ::stat(target.c_str(), &st) == 0;
      if (exists && !S_ISREG(st.st_mode)) {
        w->fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        break;
      }
      if (exists) {
        // A file the run may not change is reported, as an open for writing would.
        const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) return nullptr;
        ::close(probe);
      }
      if (!exists || rename_keeps(target, st)) {
        w->fd_ = create_temporary(folder_of(target), w->tmp_);
        if (w->fd_ >= 0 && exists && !takes_owner_and_mode(w->fd_, st)) {
          ::close(w->fd_);
          w->fd_ = -1;
        }
        if (w->fd_ < 0 && !w->tmp_.empty()) {
          ::unlink(w->tmp_.c_str());
          w->tmp_.clear();
        }
      }
      w->target_ = target;
      // Rewritten in place; emptied only when its text is complete, at commit.
      if (w->fd_ < 0 && exists) w->fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
      break;
    }
    case OpenMode::read_existing:
    case OpenMode::read_or_create:
      break;
  }
  if (w->fd_ < 0) return nullptr;
  return w;
}

// After a successful commit both members are cleared and nothing happens here. A temporary file
// whose write or rename failed is still named in tmp_ and is removed.
WholeFile::~WholeFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

bool WholeFile::commit(std::string_view text) {
  if (fd_ < 0) return false;
  bool ok;
  if (append_) {
    lock_exclusive(fd_);
    struct stat st;
    const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    ok = write_all(fd_, text);
    // Under the lock no cooperating run has appended since: cut back what was written.
    if (!ok && regular) (void)::ftruncate(fd_, st.st_size);
  } else if (tmp_.empty()) {
    ok = rewrite(fd_, text);
  } else {
    ok = write_all(fd_, text);
  }
  ok = ::close(fd_) == 0 && ok;  // closing releases the lock
  fd_ = -1;
  if (!tmp_.empty() && ok) {
    if (::rename(tmp_.c_str(), target_.c_str()) == 0) {
      tmp_.clear();
    } else {
      // A rename the folder refuses (the file is a mount point, say): rewritten in place.
      const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      ok = fd >= 0 && rewrite(fd, text);
      ok = (fd < 0 || ::close(fd) == 0) && ok;
    }
  }
  return ok;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {

// A size in kB of /proc/self/status ("VmSize:", "VmData:"), in bytes; -1 when missing.
double status_bytes(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1.0;
  const std::size_t len = std::strlen(key);
  char line[256];
  double bytes = -1.0;
  while (bytes < 0.0 && std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, key, len) == 0) bytes = std::atof(line + len) * 1024.0;
  std::fclose(f);
  return bytes;
}

}  // namespace

double memory_room() {
  double room = HUGE_VAL;
  struct sysinfo si {};
  if (::sysinfo(&si) == 0) {
    const double unit = si.mem_unit > 0 ? static_cast<double>(si.mem_unit) : 1.0;
    room = (static_cast<double>(si.totalram) + static_cast<double>(si.totalswap)) * unit;
  }
  // The address-space limit counts every mapping, the data-size limit the private
  // writable ones (heap and anonymous mappings).
  const struct {
    int resource;
    const char* held;
  } limits[] = {{RLIMIT_AS, "VmSize:"}, {RLIMIT_DATA, "VmData:"}};
  for (const auto& l : limits) {
    struct rlimit rl {};
    if (::getrlimit(l.resource, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) continue;
    const double held = status_bytes(l.held);
    room = std::fmin(room, static_cast<double>(rl.rlim_cur) - (held > 0.0 ? held : 0.0));
  }
  return room;
}

void set_flush_to_zero() {
#if defined(__x86_64__) || defined(__i386__)
  // 0x8040 is 0x8000 | 0x0040, bits 15 and 6; the OR keeps the rounding and exception settings.
  _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

int exit_code_for(int status) { return status & 0xFF; }

void exit_process(int status) {
  std::fflush(stdout);
  std::exit(exit_code_for(status));
}

}  // namespace platform
