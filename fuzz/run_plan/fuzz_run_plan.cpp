// fuzz_run_plan.cpp - fuzz target: the run plan's text form read from arbitrary text.
//
// Host side code under test (host/session/run_plan.cpp, property_table.cpp). A text is either
// refused with one line naming it and a line of it, leaving the plan as it was, or read into a
// plan whose own text reads back to the same plan.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/session/run_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    host::RunPlan plan;
    const std::string untouched = host::WriteRunPlan(plan);
    std::string error;
    if (!host::ReadRunPlan(text, "fuzzed", &plan, &error)) {
        if (error.rfind("velkar: fuzzed line ", 0) != 0) __builtin_trap();
        if (error.find('\n') != std::string::npos) __builtin_trap();
        if (host::WriteRunPlan(plan) != untouched) __builtin_trap();
        return 0;
    }
    std::string written = host::WriteRunPlan(plan);
    host::RunPlan again;
    if (!host::ReadRunPlan(written, "written", &again, &error)) __builtin_trap();
    if (host::WriteRunPlan(again) != written) __builtin_trap();
    return 0;
}
