#include "ui/RevealFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trova
{

juce::File findOnPath (const juce::String& program)
{
    if (program.isEmpty() || program.containsChar ('/'))
        return {};

    const char* env = std::getenv ("PATH");
    const auto path = juce::String::fromUTF8 (env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin");
    for (const auto& dir : juce::StringArray::fromTokens (path, ":", ""))
    {
        if (! juce::File::isAbsolutePath (dir))
            continue; // an empty or relative entry would mean the current folder
        const auto candidate = juce::File (dir).getChildFile (program);
        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

namespace
{
// In the forked child only async-signal-safe calls are allowed: everything is prepared before.
[[noreturn]] void execDetached (const char* program, char* const* argv, long maxFd)
{
    signal (SIGPIPE, SIG_DFL); // a host may ignore it; the file manager should not inherit that
    sigset_t none;
    sigemptyset (&none);
    sigprocmask (SIG_SETMASK, &none, nullptr);

    if (const int null = open ("/dev/null", O_RDONLY); null >= 0)
    {
        dup2 (null, 0);
        if (null > 2)
            close (null);
    }

    // Nothing of the host (audio devices, sockets, files) goes to the file manager.
    bool closed = false;
#ifdef SYS_close_range
    closed = syscall (SYS_close_range, 3u, ~0u, 0u) == 0;
#endif
    for (long fd = 3; ! closed && fd < maxFd; ++fd)
        close ((int) fd);

    execv (program, argv);
    _exit (127);
}
} // namespace

bool revealFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (! path.startsWithChar ('/') || ! folder.isDirectory())
        return false;

    const auto program = findOnPath ("xdg-open");
    if (program == juce::File())
        return false;

    const std::string programPath = program.getFullPathName().toStdString();
    std::string name = "xdg-open";
    std::string argument = path.toStdString();
    char* argv[] = { name.data(), argument.data(), nullptr };

    long maxFd = sysconf (_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536)
        maxFd = 65536;

    // No signal handler of the host may run in the children before they exec.
    sigset_t all, old;
    sigfillset (&all);
    pthread_sigmask (SIG_SETMASK, &all, &old);

    const pid_t child = fork();
    if (child == 0)
    {
        const pid_t grandchild = fork();
        if (grandchild == 0)
            execDetached (programPath.c_str(), argv, maxFd);
        _exit (grandchild > 0 ? 0 : 1);
    }
    pthread_sigmask (SIG_SETMASK, &old, nullptr);

    if (child < 0)
        return false;

    int status = 0;
    pid_t r = 0;
    while ((r = waitpid (child, &status, 0)) < 0 && errno == EINTR)
    {
    }
    if (r < 0)
        return errno == ECHILD; // the host reaps its children itself: the child is gone all the same
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

} // namespace trova
