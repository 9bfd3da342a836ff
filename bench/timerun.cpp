// Runs a command RUNS times with standard input, output and error on
// /dev/null and prints its wall time (minimum and median, milliseconds),
// its peak resident memory (kilobytes) and the last exit status:
//   pgmc_bench_time [-r FILE]... RUNS COMMAND [ARGUMENT...]
// Each FILE is removed before each run, outside the time measured.
#include <fcntl.h>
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
    while (first + 1 < argc && strcmp(argv[first], "-r") == 0) {
        removed.push_back(argv[first + 1]);
        first += 2;
    }
    if (argc - first < 2 || atoi(argv[first]) < 1) {
        fprintf(stderr, "usage: pgmc_bench_time [-r FILE]... RUNS COMMAND [ARGUMENT...]\n");
        return 2;
    }
    int runs = atoi(argv[first]);
    char** command = argv + first + 1;
    std::vector<double> ms;
    long peakKb = 0;
    int status = 0;
    for (int i = 0; i < runs; ++i) {
        for (const char* f : removed) unlink(f);
        auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid < 0) {
            perror("fork");
            return 2;
        }
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execvp(command[0], command);
            _exit(127);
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
