#include "platform/platform.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>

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
  }
  return nullptr;
}

bool lock_shared(std::FILE* f) { return ::flock(::fileno(f), LOCK_SH | LOCK_NB) == 0; }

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

int exit_code_for(int status) { return status & 0xFF; }

void exit_process(int status) {
  std::fflush(stdout);
  std::exit(exit_code_for(status));
}

}  // namespace platform
