// Platform layer: the few services of the operating system that the programs use.
// Console lines end with CR LF like every line the system writes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Writes text to standard output without ending the line (trace labels).
void console_write(std::string_view text);
// Writes text and ends the line with CR LF.
void console_line(std::string_view text);
// Writes the pause text as one line, then reads one line of standard input and
// discards it. Returns at once when standard input has ended.
void console_pause(std::string_view text);

bool file_exists(const std::string& path);
// Deletes a file; false when it could not be deleted.
bool file_delete(const std::string& path);

enum class OpenMode {
  read_existing,    // for reading; the file must exist
  write_replace,    // for writing from the start; created or emptied
  append_create,    // for appending; created when missing
  append_existing,  // for appending; the file must exist
  read_or_create,   // for reading; a missing file is created empty
};
// Opens a file in binary mode (line ends are written explicitly); nullptr on failure.
std::FILE* open_file(const std::string& path, OpenMode mode);
// Takes a shared advisory lock on an open file, so that a cooperating writer that
// asks for an exclusive lock waits. Returns false when another process holds one.
bool lock_shared(std::FILE* f);

void sleep_ms(int ms);

// The most memory, in bytes, that the process can ever be given: the machine's
// physical memory and swap, or less when an address-space or data-size limit of the
// process is set. +infinity when the system does not tell.
double memory_limit();

// Flush-to-zero and denormals-are-zero for the whole process (x86-64 MXCSR bits 15
// and 6); a no-op on other processors.
void set_flush_to_zero();

// Ends the process with the given status after flushing standard output. A status
// above 255 cannot reach a POSIX caller whole; it is mapped by exit_code_for.
[[noreturn]] void exit_process(int status);
int exit_code_for(int status);

}  // namespace platform
