#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// Keeps the median real time of each repeated benchmark while printing as
// usual, so a benchmark's main can print ratios measured within one run.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal: a reporter passed in does not get the
    // library's own choice.
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &reports) override
    {
        for (const Run &r : reports) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }
    std::map<std::string, double> medians; // in the benchmarks' unit
};
