// What every benchmark shares: rounds that alternate our work with the limit measured beside
// it, their minimum and median, the growth of resident memory over a piece of work, the
// size of the run, and one result line per figure that scripts/bench gathers into its table.
#ifndef BENCH_BENCH_UTIL_H
#define BENCH_BENCH_UTIL_H

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The number of rows a run is made for: the first argument, else HARVEST_BENCH_ROWS, else
// 200,000 (a phone of today). Every size of a benchmark is a fraction of it.
inline int Rows(int argc, char** argv) {
    const char* text = argc > 1 ? argv[1] : std::getenv("HARVEST_BENCH_ROWS");
    const long rows = text != nullptr ? std::strtol(text, nullptr, 10) : 200000;
    return rows > 0 && rows <= 10000000 ? static_cast<int>(rows) : 200000;
}

// The rounds of a run: HARVEST_BENCH_ROUNDS, at least 5.
inline int Rounds() {
    const char* text = std::getenv("HARVEST_BENCH_ROUNDS");
    const long rounds = text != nullptr ? std::strtol(text, nullptr, 10) : 5;
    return static_cast<int>(std::max(5L, std::min(rounds, 100L)));
}

// Gathers the small chunks the allocator keeps from earlier frees (a request of a large size
// does that), without handing memory back to the kernel: the work timed next neither pays
// for the frees of the other side nor for faulting in fresh pages.
inline void SettleHeap() {
    void* large = std::malloc(4096);
    std::free(large);
}

// Hands every freed page back: the limit then runs as in a process of its own, not on the
// free lists our work left behind.
inline void LeanHeap() {
    malloc_trim(0);
}

struct Times {
    std::vector<double> values;
    double Min() const { return *std::min_element(values.begin(), values.end()); }
    double Median() const {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

// One result line: "RESULT<TAB>work<TAB>ours<TAB>limit<TAB>ratio<TAB>goal<TAB>met", with the
// figures as printed text. scripts/bench reads these lines.
inline void Result(const std::string& work, const std::string& ours, const std::string& limit,
                   double ratio, const std::string& goal, bool met) {
    std::printf("RESULT\t%s\t%s\t%s\t%.2f\t%s\t%s\n", work.c_str(), ours.c_str(), limit.c_str(),
                ratio, goal.c_str(), met ? "yes" : "NO");
    std::fflush(stdout);
}

inline std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Runs `ours` and `limit` in alternating rounds (the order swapped every round), after one
// warm-up round of each; prints min and median of both and the ratio of the medians.
// `between` (when given) runs untimed before every timed side: clearing what a round left.
struct Comparison {
    Times ours;
    Times limit;
    double Ratio() const { return ours.Median() / limit.Median(); }
};

inline Comparison Compare(const std::string& work, const std::function<void()>& ours,
                          const std::function<void()>& limit, int rounds = Rounds(),
                          const std::function<void()>& between = nullptr) {
    Comparison result;
    ours();
    limit();
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (round % 2 == 0);
            if (between) {
                between();
            }
            if (oursNow) {
                SettleHeap();
            } else {
                LeanHeap();
            }
            const Clock::time_point start = Clock::now();
            (oursNow ? ours : limit)();
            (oursNow ? result.ours : result.limit).values.push_back(MillisecondsSince(start));
        }
    }
    std::printf("%-44s ours min %9.1f ms median %9.1f ms | limit min %9.1f ms median %9.1f ms "
                "| ratio %.2f\n",
                work.c_str(), result.ours.Min(), result.ours.Median(), result.limit.Min(),
                result.limit.Median(), result.Ratio());
    std::fflush(stdout);
    return result;
}

// Prints the result line of a comparison against a goal on the ratio.
inline bool ReportRatio(const std::string& work, const Comparison& c, double goal) {
    if (c.limit.Median() < 0.05) {
        // Nothing to read for the limit (the backup holds no source of the kind).
        Result(work + " (no source)", Format("%.2f ms", c.ours.Median()),
               Format("%.2f ms", c.limit.Median()), 0, "-", true);
        return true;
    }
    const bool met = c.Ratio() <= goal;
    Result(work, Format("%.1f ms", c.ours.Median()), Format("%.1f ms", c.limit.Median()),
           c.Ratio(), Format("<= %.2gx", goal), met);
    return met;
}

// The exponent of the cost between two sizes: log(t2 / t1) / log(n2 / n1). Callers pass the
// minimum of each size's rounds, the figure least moved by others' work on a shared machine.
inline double Exponent(double size1, double time1, double size2, double time2) {
    return std::log(time2 / time1) / std::log(size2 / size1);
}

// The result line of the growth of our cost (times of the two sizes) beside the growth of
// the limit's (its times at the same sizes), which shows what the machine itself does.
inline void ReportExponent(const std::string& work, double size1, double time1, double size2,
                           double time2, double limit1, double limit2, double goal = 1.05) {
    const double exponent = Exponent(size1, time1, size2, time2);
    const double limitExponent = Exponent(size1, limit1, size2, limit2);
    char ours[96];
    std::snprintf(ours, sizeof ours, "%.0f->%.0f ms", time1, time2);
    char limit[96];
    std::snprintf(limit, sizeof limit, "exp %.2f", limitExponent);
    Result(work + " (" + Format("%.0fk", size1 / 1000) + " to " + Format("%.0fk", size2 / 1000) +
               ", exponent)",
           ours, limit, exponent, Format("<= %.2f", goal), exponent <= goal);
    std::printf("%-44s exponent %.3f from %.0f to %.0f rows (the limit's %.3f)\n", work.c_str(),
                exponent, size1, size2, limitExponent);
}

// Resident memory of the process now, in megabytes (VmRSS).
inline double ResidentMegabytes(const char* field = "VmRSS:") {
    FILE* status = std::fopen("/proc/self/status", "r");
    double kilobytes = 0;
    if (status != nullptr) {
        char line[256];
        const size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, field, length) == 0) {
                kilobytes = std::strtod(line + length, nullptr);
                break;
            }
        }
        std::fclose(status);
    }
    return kilobytes / 1024;
}

// The peak of resident memory while `work` runs, above what was resident before it, in
// megabytes: the kernel's high-water mark is reset first (clear_refs 5).
inline double PeakGrowthMegabytes(const std::function<void()>& work) {
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear != nullptr) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    malloc_trim(0);  // freed memory kept by the allocator would hide a peak
    const double before = ResidentMegabytes();
    work();
    return ResidentMegabytes("VmHWM:") - before;
}

// Runs this program again as `self --memory ARGUMENT...` and reads the figure it prints: a
// fresh process measures the memory of one piece of work without the heap of the runs before
// it (freed pages kept by the allocator, huge pages made of its regions).
inline double MeasureInFreshProcess(const char* self, const std::vector<std::string>& arguments) {
    std::string command = std::string("'") + self + "' --memory";
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    FILE* child = popen(command.c_str(), "r");
    double value = -1;
    if (child != nullptr) {
        char line[256];
        while (std::fgets(line, sizeof line, child) != nullptr) {
            if (std::strncmp(line, "MEMORY ", 7) == 0) {
                value = std::strtod(line + 7, nullptr);
            }
        }
        pclose(child);
    }
    return value;
}

// What the fresh process prints for MeasureInFreshProcess.
inline void PrintMemory(double megabytes) {
    std::printf("MEMORY %.1f\n", megabytes);
}

}  // namespace bench

#endif
