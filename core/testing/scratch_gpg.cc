/*
 * Drives the real gpg through the shell for the signature tests. ScratchGpg makes a private folder
 * under /tmp and gives each key a GnuPG home of its own inside it. Every gpg step runs through
 * std::system with stdout discarded and stderr kept in a file, so a failed step leaves its text in
 * error(). make_key must create a home before sign, export_public or user_home can use it, because
 * those only build the home's path from its name. The scratch files in, out, fingerprint and
 * export.gpg are reused by every call, so calls must not overlap. SilentGpg writes a script that
 * sleeps and logs its pid, and its destructor kills those pids.
 */
#include "core/testing/scratch_gpg.h"

#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarnvell::core::testing {
namespace {

namespace fs = std::filesystem;

// An unopened file sends nothing into the string stream, so a missing path yields an empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Truncating first means a shorter content leaves no tail of an earlier, longer one.
void write_all(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Each inner quote closes the quoted run, adds an escaped quote and reopens it, so it's becomes
// 'it'\''s' for /bin/sh.
std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

ScratchGpg::ScratchGpg() {
  // mkdtemp replaces the six X's in place and creates the directory with mode 0700, and the path
  // stays short for the agent's socket.
  char pattern[] = "/tmp/tvg-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  root_ = pattern;
}

ScratchGpg::~ScratchGpg() {
  // Each recorded home may have started a gpg-agent, and stopping it first keeps a daemon from
  // outliving the folder that remove_all takes away.
  for (const std::string& made : homes_) {
    run("gpgconf --homedir " + shell_quote(made) + " --kill gpg-agent");
  }
  // Errors are dropped because a destructor must not throw.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string ScratchGpg::home(const std::string& name) const { return root_ + "/" + name; }

bool ScratchGpg::run(const std::string& command) {
  // Each run overwrites this one shared file, so error() only ever holds the latest failure.
  const std::string complaints = root_ + "/complaints";
  // In a group, so that the command's own redirections are not overridden by these.
  if (std::system(("{ " + command + "; } >/dev/null 2>" + shell_quote(complaints)).c_str()) == 0) {
    return true;
  }
  // Nothing clears error_ after a later success, so it keeps the last failed command with its
  // stderr.
  error_ = command + ": " + read_all(complaints);
  return false;
}

bool ScratchGpg::gpg(const std::string& home, const std::string& arguments) {
  // With --batch and --no-tty, gpg never stops to ask for input.
  return run("gpg --batch --no-tty --homedir " + shell_quote(home) + " " + arguments);
}

std::string ScratchGpg::make_key(const std::string& name, const std::string& uid) {
  const std::string made = home(name);
  fs::create_directory(made);
  // Sets the mode to 0700, which gpg expects of a home directory.
  fs::permissions(made, fs::perms::owner_all);
  // The home is recorded before key creation, so the destructor stops its agent even when the
  // steps below fail.
  homes_.push_back(made);
  const std::string fingerprint = root_ + "/fingerprint";
  // An empty passphrase gives a key that signs without a prompt. The fingerprint is the tenth
  // colon field of the first fpr line, and it goes through a scratch file.
  if (!gpg(made, "--passphrase '' --quick-gen-key " + shell_quote(uid) + " ed25519 sign never") ||
      !run("gpg --batch --homedir " + shell_quote(made) +
           " --with-colons --list-keys 2>/dev/null | awk -F: '/^fpr:/ {print $10; exit}' > " +
           shell_quote(fingerprint))) {
    return {};
  }
  std::string answer = read_all(fingerprint);
  // awk's print adds a trailing newline, which is stripped here.
  while (!answer.empty() && answer.back() == '\n') {
    answer.pop_back();
  }
  return answer;
}

std::string ScratchGpg::sign(const std::string& name, const std::string& mode,
                             std::string_view bytes) {
  const std::string in = root_ + "/in";
  const std::string out = root_ + "/out";
  write_all(in, bytes);
  std::error_code ignored;
  // Removed first because gpg in batch mode does not overwrite an existing output file without
  // --yes.
  fs::remove(out, ignored);
  if (!gpg(home(name), mode + " -o " + shell_quote(out) + " " + shell_quote(in))) {
    return {};
  }
  return read_all(out);
}

bool ScratchGpg::export_public(const std::string& name, const std::string& path) {
  // The command's own redirection writes the key to path, and run's outer group leaves that
  // redirection intact.
  return gpg(home(name), "--armor --export > " + shell_quote(path));
}

std::string ScratchGpg::user_home(std::initializer_list<std::string> names) {
  const std::string made = home("user");
  fs::create_directory(made);
  fs::permissions(made, fs::perms::owner_all);
  homes_.push_back(made);
  const std::string exported = root_ + "/export.gpg";
  for (const std::string& name : names) {
    // Each key passes through one scratch file that is overwritten for every name. --no-autostart
    // keeps the import from starting an agent. An empty list returns the home with no keys in it.
    if (!gpg(home(name), "--export > " + shell_quote(exported)) ||
        !gpg(made, "--no-autostart --import " + shell_quote(exported))) {
      return {};
    }
  }
  return made;
}

SilentGpg::SilentGpg(const std::string& folder)
    : program_(folder + "/gpg"), pids_(folder + "/pids") {
  // The script prints a version line for --version and exits. Any other call appends its pid and
  // then execs sleep, so the logged pid belongs to the sleeping process.
  write_all(program_,
            "#!/bin/sh\n"
            "for a in \"$@\"; do\n"
            "  if [ \"$a\" = --version ]; then echo 'gpg (GnuPG) 2.2.40'; exit 0; fi\n"
            "done\n"
            "echo $$ >> " +
                shell_quote(pids_) + "\nexec sleep 60\n");
  // owner_all adds the execute bit that the script needs to run.
  fs::permissions(program_, fs::perms::owner_all);
}

SilentGpg::~SilentGpg() {
  // If the pid file is missing, the stream fails and the loop kills nothing.
  std::ifstream pids(pids_);
  for (int pid = 0; pids >> pid;) {
    ::kill(pid, SIGKILL);
  }
}

}  // namespace tarnvell::core::testing
