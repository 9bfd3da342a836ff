#include "platform/pager.h"

#include <cerrno>
#include <initializer_list>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pgmc {

bool pagerWanted() {
    if (!isatty(1)) return false;
    const char* term = getenv("TERM");
    return term && *term && strcmp(term, "dumb") != 0;
}

bool Pager::start() {
    const char* command = getenv("PAGER");
    if (command && (!*command || strcmp(command, "cat") == 0)) return false;
    int data[2], failure[2];
    if (pipe(data) != 0) return false;
    // the child writes errno here when its exec fails; a successful exec
    // closes it empty
    if (pipe2(failure, O_CLOEXEC) != 0) {
        close(data[0]);
        close(data[1]);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {data[0], data[1], failure[0], failure[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        dup2(data[0], 0);
        close(data[0]);
        close(data[1]);
        close(failure[0]);
        // short texts are shown and left on the screen, as less shows them
        // for other commands' help
        setenv("LESS", "FRX", 0);
        if (command)
            execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        else
            execlp("less", "less", static_cast<char*>(nullptr));
        int e = errno;
        ssize_t written = write(failure[1], &e, sizeof e);
        (void)written;
        _exit(127);
    }
    close(data[0]);
    close(failure[1]);
    int e = 0;
    ssize_t n;
    do {
        n = read(failure[0], &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    close(failure[0]);
    if (n > 0) {   // no pager to be had: the text goes out as it is
        close(data[1]);
        waitpid(pid, nullptr, 0);
        return false;
    }
    // a reader who leaves the pager early ends the text, not the program
    signal(SIGPIPE, SIG_IGN);
    dup2(data[1], 1);
    close(data[1]);
    child = pid;
    return true;
}

Pager::~Pager() {
    if (child < 0) return;
    // the pager sees the end of its input once descriptor 1 lets go of it
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        close(null);
    } else {
        close(1);
    }
    // the terminal's interrupt is the pager's: the program only waits
    signal(SIGINT, SIG_IGN);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
}

} // namespace pgmc
