/*
 * Collects one result per benchmark while the library runs, then prints them as a table of ratios
 * with verdicts. ReportRuns stores each time in nanoseconds together with its counters, under the
 * benchmark's name. Finalize, which the library calls after the last run, looks up each row's own,
 * floor and peer results by those names. Progress and errors go to stderr, so stdout carries the
 * table alone. A missed target clears targetsMet, which stays false from then on.
 */
#include "RatioTable.h"

#include <cstdio>
#include <iostream>

namespace {

// Results arrive in the unit each benchmark was registered with; one common unit lets a row divide
// any two of them.
double toNanoseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kSecond:
            return value * 1e9;
        case benchmark::kMillisecond:
            return value * 1e6;
        case benchmark::kMicrosecond:
            return value * 1e3;
        case benchmark::kNanosecond:
            break;
    }
    return value;
}

// Picks the largest unit that leaves at least 1, so 1,250,000 prints as 1.25 ms.
std::string formatTime(double nanoseconds) {
    char text[32];
    if (nanoseconds >= 1e9) {
        std::snprintf(text, sizeof(text), "%.2f s", nanoseconds / 1e9);
    } else if (nanoseconds >= 1e6) {
        std::snprintf(text, sizeof(text), "%.2f ms", nanoseconds / 1e6);
    } else if (nanoseconds >= 1e3) {
        std::snprintf(text, sizeof(text), "%.2f us", nanoseconds / 1e3);
    } else {
        std::snprintf(text, sizeof(text), "%.1f ns", nanoseconds);
    }
    return text;
}

std::string formatRate(const Median& median, const char* counter, double scale, const char* unit) {
    auto found = median.counters.find(counter);
    // A benchmark that set no such counter gets a blank cell.
    if (found == median.counters.end()) {
        return "";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %s", found->second / scale, unit);
    return text;
}

double counterOr(const Median& median, const char* counter, double fallback) {
    auto found = median.counters.find(counter);
    return found == median.counters.end() ? fallback : found->second;
}

// "1.07x (<= 1.25 ok)"; met turns false when the target does not hold.
std::string formatRatio(double ratio, double limit, bool atMost, bool& met) {
    char text[48];
    // Without a limit there is no verdict, and met keeps its value.
    if (limit <= 0) {
        std::snprintf(text, sizeof(text), "%.2fx", ratio);
        return text;
    }
    const bool ok = atMost ? ratio <= limit : ratio >= limit;
    met = met && ok;
    std::snprintf(text, sizeof(text), "%.2fx (%s %.2f %s)", ratio, atMost ? "<=" : ">=", limit,
                  ok ? "ok" : "MISSED");
    return text;
}

}  // namespace

bool RatioReporter::ReportContext(const Context& context) {
    PrintBasicContext(&std::cerr, context);
    // Returning false would make the library skip the benchmarks.
    return true;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred) {
            std::cerr << run.benchmark_name() << ": " << run.error_message << '\n';
            continue;
        }
        // Repeated benchmarks also report single runs, the mean and the deviation; just the median
        // is kept. A benchmark that runs once has no aggregate, so its one run stands in.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single) {
            continue;
        }
        // function_name leaves out suffixes such as the repetition count, so it equals the name
        // given at registration.
        Median& entry = medians[run.run_name.function_name];
        entry.nanoseconds = toNanoseconds(run.GetAdjustedRealTime(), run.time_unit);
        for (const auto& [counterName, counter] : run.counters) {
            entry.counters[counterName] = counter.value;
        }
        std::cerr << "  " << run.run_name.function_name << ": " << formatTime(entry.nanoseconds)
                  << '\n';
    }
}

void RatioReporter::Finalize() {
    std::printf("%-44s %10s %14s %12s %-24s %-26s %s\n", "figure", "median", "items/s", "bytes/s",
                "vs floor", "vs peer (speed-up)", "peak heap");
    for (const RatioRow& row : rows) {
        if (row.name.empty()) {
            std::printf("\n%s\n", row.label.c_str());
            continue;
        }
        auto found = medians.find(row.name);
        // Rows left out by a filter, or failed, are shown but do not count as missed targets.
        if (found == medians.end()) {
            std::printf("%-44s (not run)\n", row.label.c_str());
            continue;
        }
        const Median& ours = found->second;
        bool met = true;
        std::string floorText;
        std::string peakText;
        auto floor = medians.find(row.floorName);
        if (!row.floorName.empty() && floor != medians.end()) {
            // Our time over the floor's: 2.5 ms against 2 ms prints 1.25x, and lower is better.
            floorText = formatRatio(ours.nanoseconds / floor->second.nanoseconds, row.maxFloorRatio,
                                    true, met);
        }
        std::string peerText;
        auto peer = medians.find(row.peerName);
        if (!row.peerName.empty() && peer != medians.end()) {
            // The other way round, so that higher is better: a peer at 12 ms against our 6 ms is a
            // 2.00x speed-up.
            peerText = formatRatio(peer->second.nanoseconds / ours.nanoseconds, row.minPeerSpeedup,
                                   false, met);
        } else if (!row.peerName.empty()) {
            peerText = "n/a";
        }
        // The fallback of -1 tells a missing counter from a measured peak of 0.
        const double peak = counterOr(ours, "peak_bytes", -1);
        if (peak >= 0) {
            char text[80];
            std::snprintf(text, sizeof(text), "%.1f MB", peak / 1e6);
            peakText = text;
            if (floor != medians.end() && row.maxPeakRatio > 0) {
                const double floorPeak = counterOr(floor->second, "peak_bytes", 0);
                if (floorPeak > 0) {
                    // Gives text such as "500.0 MB = 1.05x (<= 1.10 ok)".
                    peakText += " = " + formatRatio(peak / floorPeak, row.maxPeakRatio, true, met);
                }
            }
            if (row.checkPeakLimit) {
                // This limit is in bytes and comes from the benchmark itself, unlike the ratio
                // above, which needs a floor.
                const double limit = counterOr(ours, "peak_limit", 0);
                const bool within = peak <= limit;
                met = met && within;
                std::snprintf(text, sizeof(text), " (<= %.1f MB %s)", limit / 1e6,
                              within ? "ok" : "MISSED");
                peakText += text;
            }
        }
        targetsMet = targetsMet && met;
        std::printf("%-44s %10s %14s %12s %-24s %-26s %s\n", row.label.c_str(),
                    formatTime(ours.nanoseconds).c_str(),
                    formatRate(ours, "items_per_second", 1e6, "M").c_str(),
                    formatRate(ours, "bytes_per_second", 1e9, "GB").c_str(), floorText.c_str(),
                    peerText.c_str(), peakText.c_str());
    }
    std::fflush(stdout);
}
