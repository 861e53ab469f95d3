// window_start_once.cpp - test side: a program, run under Xvfb by window_xvfb_tests, that probes
// the display as velkar does and then makes the window with DISPLAY pointing nowhere: the window
// opens only if it comes from the probe's own start of SDL's video, not from a second one.
// Prints "opened WxH" and exits 0, or the error and exits 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/presenters/presenter.h"
#include "host/session/run_plan.h"

int main() {
    if (!host::WindowPresenterAvailable()) {
        std::printf("no display\n");
        return 1;
    }
    // A second start would look here, and find nothing.
    setenv("DISPLAY", ":54321", 1);
    std::string error;
    std::unique_ptr<host::Presenter> window = host::CreateWindowPresenter(&error);
    host::RunPlan plan;
    plan.app.name = "start_once";
    plan.scale = 1;
    if (!window || !window->open(plan, &error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    std::printf("opened %dx%d\n", plan.device.screenWidth(), plan.device.screenHeight());
    return 0;
}
