// cpu_share.h - host side: what share of the machine's processors this process can count on.
//
// What the host sizes its threads by (llvmpipe's rasteriser threads, a capture's encoders): the
// processors the process may run on, within the share of them a run was given.
#pragma once

namespace host {

// The processors this process may run on (its affinity mask; at least 1).
int UsableCores();

// The environment variable that gives a run its share of the machine: the most cores it may
// count on, a whole number from 1 (velkar test sets it for each of its parallel runs).
constexpr const char* kCpuShareVariable = "VELKAR_CPU_SHARE";
// Its value; 0 when it is unset or not a whole number from 1.
int CpuShareLimit();

}  // namespace host
