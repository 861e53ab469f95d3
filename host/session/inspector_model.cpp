// inspector_model.cpp - host side (session): names for the model's states.
#include "host/session/inspector_model.h"

namespace host {

const char* RunStateName(RunState state) {
    switch (state) {
    case RunState::Running:
        return "running";
    case RunState::Suspended:
        return "suspended";
    case RunState::Idle:
        return "idle (no timer armed)";
    case RunState::Stopped:
        return "stopped";
    }
    return "?";
}

}  // namespace host
