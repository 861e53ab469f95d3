// times_reporter.h - benchmark side: Google Benchmark's console table, then a summary of our own.
//
// Keeps each benchmark's time (the median where it was repeated) so that a program can print
// its ratios after the usual table. Colours only on a terminal.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

class TimesReporter : public benchmark::ConsoleReporter {
  public:
    TimesReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration)
                times_[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, t] : medians_) times_[name] = t;
        Summarise();
    }

  protected:
    // Printed after the table, with times() complete.
    virtual void Summarise() = 0;
    // Each benchmark's adjusted real time in its own unit, by run name.
    const std::map<std::string, double>& times() const { return times_; }

  private:
    std::map<std::string, double> times_, medians_;
};
