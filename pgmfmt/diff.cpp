/*
 * Compares two texts line by line and writes the differences as hunks with context. The texts are
 * cut into views, editScript turns these into one operation a line, and unifiedDiff groups the
 * operations into hunks and looks up each line by its position in either text. The views point
 * into the caller's strings, which must stay unchanged meanwhile.
 */
#include "pgmfmt/diff.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace pgmc::fmt {

namespace {

// Each view keeps its line end, so a last line without one differs from the same line with one.
// "a\nb" gives "a\n" and "b"; an empty text gives no lines.
std::vector<std::string_view> linesOf(const std::string& t) {
    std::vector<std::string_view> lines;
    size_t p = 0;
    while (p < t.size()) {
        size_t nl = t.find('\n', p);
        size_t e = nl == std::string::npos ? t.size() : nl + 1;
        lines.emplace_back(t.data() + p, e - p);
        p = e;
    }
    return lines;
}

// The values double as the marks printed before the lines.
enum Op : char { keep = ' ', drop = '-', add = '+' };

// The shortest edit script (Myers), as one operation a line.
std::vector<Op> editScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    size_t pre = 0;
    while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
    // The suffix may not reach into the prefix, or a line would count twice: for one line x
    // against two, pre is 1 and suf stays 0.
    size_t suf = 0;
    while (suf < a.size() - pre && suf < b.size() - pre && a[a.size() - 1 - suf] == b[b.size() - 1 - suf]) ++suf;
    long n = static_cast<long>(a.size() - pre - suf), m = static_cast<long>(b.size() - pre - suf);
    auto A = [&](long i) { return a[pre + static_cast<size_t>(i)]; };
    auto B = [&](long j) { return b[pre + static_cast<size_t>(j)]; };
    long max = n + m;
    // v holds, for each diagonal k = x - y, the furthest x reached; off shifts negative k into the
    // array.
    std::vector<long> v(static_cast<size_t>(2 * max + 2), 0);
    std::vector<std::vector<long>> trace;
    long off = max + 1;
    long dFound = 0;
    for (long d = 0; d <= max; ++d) {
        // Saved before round d changes it, so trace[d] holds the ends of round d - 1, which the
        // way back needs.
        trace.push_back(v);
        bool done = false;
        for (long k = -d; k <= d; k += 2) {
            // Coming from k + 1 adds a line of b and leaves x alone; coming from k - 1 drops a
            // line of a. The way back must repeat this test exactly, ties included, to retrace the
            // same path.
            long x = (k == -d || (k != d && v[static_cast<size_t>(off + k - 1)] < v[static_cast<size_t>(off + k + 1)]))
                         ? v[static_cast<size_t>(off + k + 1)]
                         : v[static_cast<size_t>(off + k - 1)] + 1;
            long y = x - k;
            while (x < n && y < m && A(x) == B(y)) {
                ++x;
                ++y;
            }
            v[static_cast<size_t>(off + k)] = x;
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
        if (done) {
            dFound = d;
            break;
        }
    }
    std::vector<Op> mid;
    long x = n, y = m;
    for (long d = dFound; d > 0; --d) {
        const std::vector<long>& pv = trace[static_cast<size_t>(d)];
        long k = x - y;
        long prevK = (k == -d || (k != d && pv[static_cast<size_t>(off + k - 1)] < pv[static_cast<size_t>(off + k + 1)]))
                         ? k + 1
                         : k - 1;
        long px = pv[static_cast<size_t>(off + prevK)], py = px - prevK;
        // Equal lines follow the edit in each round, so going backwards they come first.
        while (x > px && y > py) {
            mid.push_back(keep);
            --x;
            --y;
        }
        mid.push_back(x == px ? add : drop);
        x = px;
        y = py;
    }
    while (x > 0 && y > 0) {
        mid.push_back(keep);
        --x;
        --y;
    }
    std::reverse(mid.begin(), mid.end());
    std::vector<Op> ops(pre, keep);
    ops.insert(ops.end(), mid.begin(), mid.end());
    ops.insert(ops.end(), suf, keep);
    return ops;
}

void putLine(std::string& out, char mark, std::string_view line) {
    out += mark;
    out += line;
    if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

} // namespace

std::string unifiedDiff(const std::string& before, const std::string& after, const std::string& fromName,
                        const std::string& toName) {
    // Also guards editScript, whose array v is large enough only when at least one line differs.
    if (before == after) return "";
    std::vector<std::string_view> a = linesOf(before), b = linesOf(after);
    std::vector<Op> ops = editScript(a, b);
    const size_t context = 3;
    std::string out = "--- " + fromName + "\n+++ " + toName + "\n";
    size_t i = 0;
    // positions in a and b at each op
    std::vector<size_t> ai(ops.size() + 1), bi(ops.size() + 1);
    // One entry more than ops, since a hunk's end may be ops.size(). For keep, drop, add, keep, ai
    // is 0 1 2 2 3 and bi is 0 1 1 2 3.
    for (size_t k = 0, x = 0, y = 0; k <= ops.size(); ++k) {
        ai[k] = x;
        bi[k] = y;
        if (k < ops.size()) {
            if (ops[k] != add) ++x;
            if (ops[k] != drop) ++y;
        }
    }
    while (i < ops.size()) {
        if (ops[i] == keep) {
            ++i;
            continue;
        }
        size_t start = i >= context ? i - context : 0;
        size_t end = i;
        // the hunk goes on while changes lie at most 2 * context apart
        for (;;) {
            while (end < ops.size() && ops[end] != keep) ++end;
            size_t next = end;
            while (next < ops.size() && ops[next] == keep) ++next;
            // Up to 6 equal lines between two changes would be used up by their contexts, so both
            // share a hunk.
            if (next < ops.size() && next - end <= 2 * context) {
                end = next;
                continue;
            }
            end = std::min(ops.size(), end + context);
            break;
        }
        size_t aCount = ai[end] - ai[start], bCount = bi[end] - bi[start];
        // Line numbers count from 1, but an empty side names the line before it: two lines added
        // to an empty text give "-0,0 +1,2".
        out += "@@ -" + std::to_string(aCount ? ai[start] + 1 : ai[start]) + "," + std::to_string(aCount) + " +" +
               std::to_string(bCount ? bi[start] + 1 : bi[start]) + "," + std::to_string(bCount) + " @@\n";
        for (size_t k = start; k < end; ++k) {
            if (ops[k] == add)
                putLine(out, '+', b[bi[k]]);
            else
                putLine(out, static_cast<char>(ops[k]), a[ai[k]]);
        }
        i = end;
    }
    return out;
}

} // namespace pgmc::fmt
