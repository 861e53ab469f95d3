// key_typer.h - benchmark side: typing keys into the velkar window through XTEST.
//
// Apart from window_bench.cpp because Xlib's names (Display) clash with the platform's.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// The X window of SDL's window windowId; 0 when it is not on X11.
unsigned long X11WindowOf(uint32_t windowId);

// From a connection of its own, after 400 ms: focus the window, then keys times the Up arrow:
// press, 40-90 ms, release, 40-90 ms (not in step with any frame).
class KeyTyper {
  public:
    KeyTyper(unsigned long window, int keys) : window_(window), keys_(keys) {}
    ~KeyTyper() { join(); }
    void start() {
        thread_ = std::thread([this] { type(); });
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    // When each press was sent (std::chrono::steady_clock, ns).
    const std::vector<int64_t>& sent() const { return sent_; }
    bool ok() const { return ok_; }

  private:
    void type();
    unsigned long window_;
    int keys_;
    std::thread thread_;
    std::vector<int64_t> sent_;
    std::atomic<bool> ok_{false};
};
