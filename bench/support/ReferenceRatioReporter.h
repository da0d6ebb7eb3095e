#pragma once

// A console report that ends with each benchmark's cost over its reference's, for goals stated as a ratio
// beside a reference measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorbel::bench {

class ReferenceRatioReporter : public benchmark::ConsoleReporter {
public:
    // `referenceOf` names the benchmark a run is measured against ("" for none); `title` heads the ratios.
    ReferenceRatioReporter(std::string title, std::function<std::string(const std::string&)> referenceOf,
                           int nameWidth)
        : title_(std::move(title)), referenceOf_(std::move(referenceOf)), nameWidth_(nameWidth) {}

    // The cost of a run: its "cpu_ms" counter where it sets one (the process's CPU, other threads
    // included), its own time where it times itself, else the CPU time of its thread. Of repetitions, the
    // cheapest counts: on a shared machine a repetition is only ever slowed down by others.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const auto cpu = run.counters.find("cpu_ms");
            const bool manual = run.benchmark_name().find("manual_time") != std::string::npos;
            const double cost = cpu != run.counters.end() ? cpu->second.value
                                : manual                  ? run.GetAdjustedRealTime()
                                                          : run.GetAdjustedCPUTime();
            const auto [kept, first] = costs_.emplace(run.benchmark_name(), cost);
            if (!first)
                kept->second = std::min(kept->second, cost);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%s\n", title_.c_str());
        for (const auto& [name, cost] : costs_) {
            const auto reference = costs_.find(referenceOf_(name));
            if (reference != costs_.end() && reference->second > 0 && name != reference->first)
                std::printf("  %-*s %.2f\n", nameWidth_, name.c_str(), cost / reference->second);
        }
    }

    // "Family/<prefix>kind[_aggregate][/...]" with "reference" for the kind that starts at `kind`.
    static std::string withReferenceKind(const std::string& name, std::size_t kind) {
        const std::size_t kindEnd = std::min(name.find('_', kind), name.find('/', kind));
        return name.substr(0, kind) + "reference" +
               (kindEnd == std::string::npos ? "" : name.substr(kindEnd));
    }

    // A benchmark program's main: runs what the command line asks for and reports with the ratios, each kind
    // (starting where `kindOf` says in a run's name) against the reference of the same name.
    static int runAll(int argc, char** argv, std::string title,
                      std::function<std::size_t(const std::string&)> kindOf, int nameWidth) {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        ReferenceRatioReporter reporter(
            std::move(title),
            [kindOf = std::move(kindOf)](const std::string& name) {
                return withReferenceKind(name, kindOf(name));
            },
            nameWidth);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        return 0;
    }

private:
    std::string title_;
    std::function<std::string(const std::string&)> referenceOf_;
    int nameWidth_;
    std::map<std::string, double> costs_;
};

} // namespace quorbel::bench
