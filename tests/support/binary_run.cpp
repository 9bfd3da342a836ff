/*
 * Runs a program as a child process and collects what it prints and how it ends. runProgram makes
 * three pipes and forks; startChild sets up the child and executes the program, while the parent
 * feeds the input, gathers both outputs in one poll loop and then reaps the child. Both waiting
 * loops add to one millisecond count, so they share one deadline.
 */
#include "tests/support/binary_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pgmc::test {

namespace {

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void startChild(const BinaryOptions& o, int in, int out, int err) {
    // The descriptors are copied before any is closed, so with merge and closeOut together
    // standard error still reaches the output pipe after 1 is closed.
    dup2(in, 0);
    dup2(out, 1);
    dup2(o.merge ? out : err, 2);
    if (in > 2) close(in);
    if (out > 2) close(out);
    if (err > 2) close(err);
    if (o.closeIn) close(0);
    if (o.closeOut) close(1);
    if (o.closeErr) close(2);
    umask(static_cast<mode_t>(o.mask));
    if (chdir(o.dir.c_str()) != 0) _exit(120);
    // every signal as an interactive shell leaves it: the program handles
    // its own (a write beyond a file-size limit must not end it unseen)
    for (int sig : {SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    struct rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (o.fileLimit > 0) {
        struct rlimit rl{static_cast<rlim_t>(o.fileLimit), static_cast<rlim_t>(o.fileLimit)};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(121);
    }
    if (o.unprivileged && geteuid() == 0) {
        // Groups are changed before the user, because once setuid has given up root the process
        // may no longer change them.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(122);
    }
    std::vector<char*> argv{const_cast<char*>(o.binary.c_str())};
    for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(o.binary.c_str(), argv.data());
    _exit(123);
}

} // namespace

BinaryRun runProgram(const BinaryOptions& o) {
    BinaryRun r;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        r.status = 124;
        return r;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        startChild(o, in[0], out[1], err[1]);
    }
    // The parent drops the child's ends; while it held a write end itself, its reads would never
    // report the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A write to a program that has ended must fail with an error here instead of killing the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    // Without this a write larger than the free room in the pipe would block, and the outputs
    // would go unread meanwhile.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    // the input written and both outputs read as they come, so that no pipe
    // fills up while the program waits for the other
    size_t done = 0;
    int inFd = in[1];
    if (o.input.empty()) {
        close(inFd);
        inFd = -1;
    }
    int outFd = out[0], errFd = err[0];
    std::string* targets[2] = {&r.out, &r.err};
    const long deadline = o.timeoutSeconds * 1000L;
    long waited = 0;
    bool timedOut = false;
    const std::string signalled = o.dir + "/" + o.signalWhen;
    bool signalSent = false;
    while (outFd >= 0 || errFd >= 0) {
        if (o.signal > 0 && !signalSent && access(signalled.c_str(), F_OK) == 0) {
            kill(pid, o.signal);
            signalSent = true;
        }
        struct pollfd p[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        int ready = poll(p, 3, 100);
        // Time is counted for polls that found nothing: the default 30 seconds are 30000 ms, or
        // 300 such polls.
        if (ready == 0 && (waited += 100) >= deadline) {
            timedOut = true;
            break;
        }
        if (ready < 0) continue;
        for (int k = 0; k < 2; ++k) {
            if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(p[k].fd, buf, sizeof buf);
            if (n > 0) {
                targets[k]->append(buf, static_cast<size_t>(n));
            } else {
                close(p[k].fd);
                (k == 0 ? outFd : errFd) = -1;
            }
        }
        if (inFd >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(inFd, o.input.data() + done, o.input.size() - done);
            if (w > 0) done += static_cast<size_t>(w);
            if (w <= 0 || done == o.input.size()) {   // all written, or the program ended
                close(inFd);
                inFd = -1;
            }
        }
    }
    // Closing the input before the wait lets a program that still reads see its end.
    for (int fd : {inFd, outFd, errFd})
        if (fd >= 0) close(fd);
    // both outputs closed: the end, unless the program closed them itself
    int wstatus = 0;
    bool ended = false;
    while (!timedOut && !ended) {
        ended = waitpid(pid, &wstatus, WNOHANG) == pid;
        if (!ended && (waited += 1) >= deadline) timedOut = true;
        if (!ended) usleep(1000);
    }
    if (timedOut) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        r.status = -1;
        return r;
    }
    // Exit status 3 gives 3; an end by SIGTERM, signal 15, gives 128 + 15 = 143.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// All of seen is searched after each read, so a text split over two reads is found, and one
// already there needs no read. The five seconds start anew with each read.
bool awaitOutput(int fd, std::string& seen, const std::string& text) {
    while (seen.find(text) == std::string::npos) {
        struct pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return false;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
    }
    return true;
}

} // namespace pgmc::test
