#include "platform/ShellOpen.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace kelvo {

bool ShellOpen(const std::string& target) {
  // A child starts the opener and leaves at once, so the opener belongs to init and no
  // zombie is left behind; the child's status tells whether the opener started.
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);  // the player ignores it; the opener gets the default
    pid_t opener;
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(target.c_str()), nullptr};
    const int failed = ::posix_spawnp(&opener, program, nullptr, nullptr, argv, environ);
    ::_exit(failed == 0 ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kelvo
