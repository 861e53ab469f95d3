// measure.h - host side (benchmarks): clocks, peak memory and a description of the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkar::bench {

uint64_t WallNs();        // steady clock
uint64_t ProcessCpuNs();  // CPU time of every thread of the process (Mesa's workers included)
uint64_t ThreadCpuNs();   // CPU time of the calling thread

// Peak resident memory since the last reset (VmHWM). ResetPeakRss answers false where the
// kernel does not allow it; the peak is then the process's since it began.
bool ResetPeakRss();
uint64_t PeakRssKiB();

// "AMD EPYC ... (15 logical CPUs), Linux 6.1 ...": the processor, its count and the kernel.
std::string MachineDescription();

// "0.52 0.40 0.31": the 1, 5 and 15 minute load averages, to tell a quiet machine from a busy one.
std::string LoadAverage();

double Median(std::vector<double> values);

}  // namespace velkar::bench
