#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// One line of the table: a figure, the floor it is divided by and the targets it must meet.
// Names are those given to benchmark::RegisterBenchmark; an empty name leaves the column out.
struct RatioRow {
    std::string label;
    std::string name;
    std::string floorName;
    double maxFloorRatio = 0;  // 0: no target
    std::string peerName;
    double minPeerSpeedup = 0;    // peer time / our time; 0: no target
    double maxPeakRatio = 0;      // our peak heap / the floor's; 0: no target
    bool checkPeakLimit = false;  // peak heap <= the benchmark's "peak_limit" counter
};

struct Median {
    double nanoseconds = 0;
    std::map<std::string, double> counters;
};

// Keeps the median of every benchmark's repetitions and prints the ratio table at the end.
// Progress goes to standard error, one line per benchmark.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    explicit RatioReporter(std::vector<RatioRow> rows) : rows(std::move(rows)) {}

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // False once a row missed one of its targets.
    bool allTargetsMet() const { return targetsMet; }

private:
    std::vector<RatioRow> rows;
    std::map<std::string, Median> medians;
    bool targetsMet = true;
};
