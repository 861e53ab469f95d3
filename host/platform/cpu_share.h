// cpu_share.h - host side: what share of the machine's processors this process can count on.
//
// The two readings the host sizes its threads by (llvmpipe's rasteriser threads, a capture's
// encoders): the processors the process may run on, and how many tasks want one right now.
#pragma once

namespace host {

// The processors this process may run on (its affinity mask; at least 1).
int UsableCores();

// The environment variable that gives a run its share of the machine: the most cores it may
// count on, a whole number from 1 (velkar test sets it for each of its parallel runs).
constexpr const char* kCpuShareVariable = "VELKAR_CPU_SHARE";
// Its value; 0 when it is unset or not a whole number from 1.
int CpuShareLimit();

// The tasks runnable on the machine at this moment, this process's running thread among them:
// /proc/stat's procs_running (the load average trails it by a minute). -1 when unknown.
int RunnableTasks();

}  // namespace host
