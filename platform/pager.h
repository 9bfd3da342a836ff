// `pgmc --explain` on a terminal: its text through a pager, as a reader of
// a long entry expects it.
#pragma once

#include <sys/types.h>

namespace pgmc {

// Whether output to descriptor 1 wants a pager: it is a terminal, and TERM
// names one that can page (set, not empty, not "dumb").
bool pagerWanted();

// While a started Pager lives, descriptor 1 is the input of the pager
// ($PAGER through the shell, or less); its end closes that input and waits
// for the pager to finish. A pager that cannot be started leaves descriptor
// 1 as it was. PAGER set to "" or "cat" means no pager.
class Pager {
public:
    Pager() = default;
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;
    ~Pager();
    bool start();

private:
    pid_t child = -1;
};

} // namespace pgmc
