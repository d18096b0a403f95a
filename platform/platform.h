// Platform layer: the few services of the operating system that the programs use.
// Console lines end with CR LF like every line the system writes.
#pragma once

#include <cstdio>
#include <memory>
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
  create_new,       // for writing a new file; fails when the file exists
};
// Opens a file in binary mode (line ends are written explicitly); nullptr on failure.
std::FILE* open_file(const std::string& path, OpenMode mode);
// Takes a shared advisory lock on an open file, so that a cooperating writer that
// asks for an exclusive lock waits. Returns false when another process holds one.
bool lock_shared(std::FILE* f);

// The identity of a file: its device and inode. `known` is false when there is no such
// file. Two names (links, folders through symlinks, relative and absolute paths) of one
// file give equal identities.
struct FileId {
  bool known = false;
  unsigned long long dev = 0, ino = 0;
};
FileId file_id(const std::string& path);
FileId file_id(std::FILE* f);
bool same_file(const FileId& a, const FileId& b);

// A file that receives its text in one piece, so that neither a reader nor another
// process writing the same file ever meets part of it:
//  - append_create, append_existing: commit appends the text with one write under an
//    exclusive advisory lock (flock) on the file, so that concurrent runs appending to one
//    file leave whole blocks; a failed write cuts the file back to its length before;
//  - create_new: the file is created (open fails when it exists) and locked until commit;
//  - write_replace: the text goes to a temporary file "~rcwa<pid>-<k>.tmp" in the folder of
//    the file, renamed over the file once complete, so that a failed or killed run leaves
//    the previous file whole. A symbolic link (also a chain of links, also one whose file
//    is missing) stays a link: the file at its end is written. A file that is not a
//    regular file (a device) is written directly. A file that the rename would not keep
//    as it is (one with other hard links or an access list, owned by another user, with
//    a group or mode the new file cannot take) or would not replace (a folder that takes
//    no new file or refuses the rename) is rewritten in place, unprotected.
// Without commit the file stays as it was (a temporary file is removed).
class WholeFile {
 public:
  // nullptr when the file cannot be opened (append_existing: also when it is missing;
  // write_replace: also when an existing file may not be written, or for a loop of links).
  static std::unique_ptr<WholeFile> open(const std::string& path, OpenMode mode);
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  // Writes the text and closes the file; false when any step failed.
  bool commit(std::string_view text);

 private:
  WholeFile() = default;
  int fd_ = -1;
  std::string tmp_;     // the temporary file of write_replace
  std::string target_;  // the file it replaces, at the end of its links
  bool append_ = false;
};

void sleep_ms(int ms);

// The most memory, in bytes, that the process can still be given: the machine's
// physical memory and swap, or less when an address-space limit (less the virtual size
// the process already has) or a data-size limit (less its data size) is set.
// +infinity when the system does not tell.
double memory_room();

// Flush-to-zero and denormals-are-zero for the whole process (x86-64 MXCSR bits 15
// and 6); a no-op on other processors.
void set_flush_to_zero();

// Lets a write beyond the process's file-size limit (ulimit -f) fail with an error, as a
// full disk does, instead of ending the process by a signal in the middle of a write: the
// writer then cuts its file back and the run ends with its write-error status.
void ignore_file_size_signal();

// Ends the process with the given status after flushing standard output. A status
// above 255 cannot reach a POSIX caller whole; it is mapped by exit_code_for.
[[noreturn]] void exit_process(int status);
int exit_code_for(int status);

}  // namespace platform
