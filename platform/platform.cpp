#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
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
  std::fflush(stdout);
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
  }
}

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
        std::FILE* f = std::fopen(path.c_str(), "ab");
        if (!f) return nullptr;
        std::fclose(f);
      }
      return std::fopen(path.c_str(), "rb");
    }
    case OpenMode::create_new:
      return std::fopen(path.c_str(), "wbx");
  }
  return nullptr;
}

bool lock_shared(std::FILE* f) { return ::flock(::fileno(f), LOCK_SH | LOCK_NB) == 0; }

namespace {

FileId id_of(const struct stat& st) {
  return FileId{true, static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino)};
}

// An exclusive advisory lock, waiting for other holders. A file system without locks
// leaves the file unlocked rather than unwritten.
void lock_exclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// Writes all of the text (a write may take only part of it); false on an error.
bool write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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
      struct stat st;
      const bool exists = ::stat(path.c_str(), &st) == 0;
      if (exists && !S_ISREG(st.st_mode)) {
        w->fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        break;
      }
      std::string target = path;
      if (exists) {
        // A file the run may not change is reported, as an open for writing would.
        const int probe = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) return nullptr;
        ::close(probe);
        if (char* real = ::realpath(path.c_str(), nullptr)) {
          target = real;
          std::free(real);
        }
      }
      static int count = 0;
      const std::string folder = folder_of(target);
      for (int attempt = 0; attempt < 100 && w->fd_ < 0; ++attempt) {
        const std::string tmp = folder + "/~rcwa" + std::to_string(::getpid()) + "-" +
                                std::to_string(count++) + ".tmp";
        w->fd_ = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (w->fd_ >= 0) {
          w->tmp_ = tmp;
        } else if (errno != EEXIST) {
          break;
        }
      }
      if (w->fd_ >= 0) {
        w->target_ = target;
        if (exists) (void)::fchmod(w->fd_, st.st_mode & 07777);
      } else if (exists) {
        // A folder that takes no new file: the file is rewritten in place.
        w->fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      }
      break;
    }
    case OpenMode::read_existing:
    case OpenMode::read_or_create:
      break;
  }
  if (w->fd_ < 0) return nullptr;
  return w;
}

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
  } else {
    ok = write_all(fd_, text);
  }
  ok = ::close(fd_) == 0 && ok;  // closing releases the lock
  fd_ = -1;
  if (!tmp_.empty()) {
    ok = ok && ::rename(tmp_.c_str(), target_.c_str()) == 0;
    if (ok) tmp_.clear();
  }
  return ok;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double memory_limit() {
  double limit = HUGE_VAL;
  struct sysinfo si {};
  if (::sysinfo(&si) == 0) {
    const double unit = si.mem_unit > 0 ? static_cast<double>(si.mem_unit) : 1.0;
    limit = (static_cast<double>(si.totalram) + static_cast<double>(si.totalswap)) * unit;
  }
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit rl {};
    if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
      limit = std::fmin(limit, static_cast<double>(rl.rlim_cur));
  }
  return limit;
}

void set_flush_to_zero() {
#if defined(__x86_64__) || defined(__i386__)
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
