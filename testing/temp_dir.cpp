#include "testing/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "rcwa_test_XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
  std::ofstream f(path(name), std::ios::binary);
  f << text;
}

void TempDir::write_lines(const std::string& name, const std::vector<std::string>& lines) const {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  write(name, text);
}

// A missing file reads as an empty string, just like an empty one; exists() tells them apart.
std::string TempDir::read(const std::string& name) const {
  std::ifstream f(path(name), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(path(name));
}

namespace {

// Expects a non-blocking descriptor: an empty pipe that is still open then ends the loop with
// EAGAIN instead of waiting.
void drain(int fd, std::string& into) {
  char buf[4096];
  ssize_t r;
  while ((r = read(fd, buf, sizeof buf)) > 0) into.append(buf, static_cast<std::size_t>(r));
}

}  // namespace

namespace {

// The entry "NAME=value" of the variable in an environment; nullptr when it is not set.
std::string* find_variable(std::vector<std::string>& env, const std::string& name) {
  for (std::string& e : env)
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=')
      return &e;
  return nullptr;
}

void set_variable(std::vector<std::string>& env, const std::string& name,
                  const std::string& value) {
  if (std::string* e = find_variable(env, name)) {
    *e = name + "=" + value;
  } else {
    env.push_back(name + "=" + value);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Whether the sanitizer options (separated by ':', ',' or blanks) set the option `name`.
bool sets_option(const std::string& options, const std::string& name) {
  const char* const separators = ": ,\t\r\n";
  std::size_t b = 0;
  while ((b = options.find_first_not_of(separators, b)) != std::string::npos) {
    if (options.compare(b, name.size() + 1, name + "=") == 0) return true;
    b = std::min(options.find_first_of(separators, b), options.size());
  }
  return false;
}

// Adds the options to the sanitizer variable of the environment; with `keep_given`, only
// those whose name the variable does not set yet.
void add_sanitizer_options(std::vector<std::string>& env, const std::string& variable,
                           const std::vector<std::string>& added, bool keep_given) {
  const std::string* given = find_variable(env, variable);
  std::string options = given ? given->substr(variable.size() + 1) : "";
  for (const std::string& option : added) {
    if (keep_given && sets_option(options, option.substr(0, option.find('=')))) continue;
    options += (options.empty() ? "" : ":") + option;
  }
  set_variable(env, variable, options);
}
#endif

// The environment of a program that run_program starts: the caller's, with the statuses
// of sanitizer findings and the settings of a memory limit of memory_mb megabytes.
std::vector<std::string> child_environment(std::size_t memory_mb) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
#if defined(__SANITIZE_ADDRESS__)
  add_sanitizer_options(env, "ASAN_OPTIONS",
                        {"exitcode=" + std::to_string(kAddressSanitizerStatus)}, true);
  // The build stops at every finding of UBSan's own checks; halting covers any check that
  // would let the run go on.
  add_sanitizer_options(
      env, "UBSAN_OPTIONS",
      {"exitcode=" + std::to_string(kUndefinedSanitizerStatus), "halt_on_error=1"}, true);
  if (memory_mb > 0) {
    const std::string mb = std::to_string(memory_mb);
    add_sanitizer_options(env, "ASAN_OPTIONS",
                          {"max_allocation_size_mb=" + mb, "hard_rss_limit_mb=" + mb}, false);
  }
#endif
  if (memory_mb > 0) set_variable(env, "OPENBLAS_NUM_THREADS", "1");
  return env;
}

// In the child before exec: an address space of at most memory_mb megabytes (see
// run_program).
void limit_memory([[maybe_unused]] std::size_t memory_mb) {
#if !defined(__SANITIZE_ADDRESS__)
  if (memory_mb == 0) return;
  const rlim_t bytes = static_cast<rlim_t>(memory_mb) << 20;
  const rlimit rl{bytes, bytes};
  setrlimit(RLIMIT_AS, &rl);
#endif
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workdir, const std::string& stdin_text,
                      double seconds, std::size_t memory_mb) {
  RunResult result;
  int out_pipe[2], err_pipe[2], in_pipe[2];
  // Close-on-exec, so that programs started at the same time from other threads do not
  // hold this run's pipes open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
      pipe2(in_pipe, O_CLOEXEC) != 0)
    return result;
  // Built before the fork: the child only changes its folder, limits and files, and execs.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = child_environment(memory_mb);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(workdir.c_str()) != 0) _exit(127);
    // The program meets a file-size limit as it does when started from a shell, even when
    // the test runner itself ignores the signal of that limit.
    signal(SIGXFSZ, SIG_DFL);
    limit_memory(memory_mb);
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in_pipe[0]);
  if (!stdin_text.empty()) {
    const ssize_t w = write(in_pipe[1], stdin_text.data(), stdin_text.size());
    (void)w;
  }
  close(in_pipe[1]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left)) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t r = read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        (i == 0 ? result.output : result.errors).append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  drain(out_pipe[0], result.output);
  drain(err_pipe[0], result.errors);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st)) result.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) result.signal = WTERMSIG(st);
  return result;
}

// A variable that is set wins even when empty; an unknown name that is not set gives an empty
// path.
std::string program_path(const char* env_name) {
  if (const char* p = std::getenv(env_name)) return p;
  const std::string name(env_name);
  if (name == "RCWA1D") return RCWA1D_PATH;
  if (name == "RCWA1D_CONICAL") return RCWA1D_CONICAL_PATH;
  return std::string();
}

}  // namespace testing_support
