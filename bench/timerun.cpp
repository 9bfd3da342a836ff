// Runs a command RUNS times with standard input, output and error on
// /dev/null (with -t: on a pseudo-terminal, whose output is read and
// dropped as a terminal would show it) and prints its wall time (minimum
// and median, milliseconds), its peak resident memory (kilobytes) and the
// last exit status:
//   pgmc_bench_time [-t] [-r FILE]... RUNS COMMAND [ARGUMENT...]
// Each FILE is removed before each run, outside the time measured.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    std::vector<const char*> removed;
    int first = 1;
    bool terminal = false;
    for (;;) {
        if (first < argc && strcmp(argv[first], "-t") == 0) {
            terminal = true;
            ++first;
        } else if (first + 1 < argc && strcmp(argv[first], "-r") == 0) {
            removed.push_back(argv[first + 1]);
            first += 2;
        } else {
            break;
        }
    }
    if (argc - first < 2 || atoi(argv[first]) < 1) {
        fprintf(stderr, "usage: pgmc_bench_time [-t] [-r FILE]... RUNS COMMAND [ARGUMENT...]\n");
        return 2;
    }
    int runs = atoi(argv[first]);
    char** command = argv + first + 1;
    std::vector<double> ms;
    long peakKb = 0;
    int status = 0;
    for (int i = 0; i < runs; ++i) {
        for (const char* f : removed) unlink(f);
        int master = -1;
        const char* slaveName = nullptr;
        if (terminal) {
            master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
                !(slaveName = ptsname(master))) {
                perror("pseudo-terminal");
                return 2;
            }
        }
        auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid < 0) {
            perror("fork");
            return 2;
        }
        if (pid == 0) {
            int fd = -1;
            if (terminal) {
                setsid();   // the terminal becomes the run's own, as in a shell
                fd = open(slaveName, O_RDWR);
                close(master);
            } else {
                fd = open("/dev/null", O_RDWR);
            }
            dup2(fd, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            execvp(command[0], command);
            _exit(127);
        }
        if (terminal) {
            // what the terminal shows is taken as it comes, until the run
            // has closed its end
            char buf[65536];
            for (;;) {
                struct pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 1000) < 0) continue;
                if (read(master, buf, sizeof buf) <= 0) break;
            }
            close(master);
        }
        int wstatus = 0;
        struct rusage usage {};
        if (wait4(pid, &wstatus, 0, &usage) < 0) {
            perror("wait4");
            return 2;
        }
        auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        peakKb = std::max(peakKb, static_cast<long>(usage.ru_maxrss));
        status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    std::sort(ms.begin(), ms.end());
    printf("%.3f %.3f %ld %d\n", ms.front(), ms[ms.size() / 2], peakKb, status);
    return 0;
}
