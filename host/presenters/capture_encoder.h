// capture_encoder.h - host side: an animated capture's frames encoded off the run's thread.
//
// The run's thread only copies the screen's pixels; workers turn each copy into RGB (scaled),
// encode it (AnimationWriter::encode, several frames at once) and a writer thread adds the
// frames to the file in order. At most a few frames wait: when the queue is full, add() waits
// for a worker rather than dropping a frame, so a capture holds every frame it was given.
//   [X] frames never dropped, always written in order, bytes the same as one thread's
//   [X] no allocation on the run's thread once the queue's buffers exist
//   [X] the first failure stops the capture and is reported by add() and finish()
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/pixel_format.h"
#include "host/presenters/animation_writer.h"

namespace host {

// The screen's pixels as they were at one moment, in the screen's own format.
struct ScreenCopy {
    std::vector<uint8_t> bytes;
    int width = 0, height = 0, depth = 16;
    // Takes the screen's pixels; allocates only when the size grows.
    void copyFrom(const ScreenView& screen);
    ScreenView view() const;
};

// The screen as RGB888, each pixel scale x scale; out is reused.
void ScaledRgb(const ScreenView& screen, int scale, std::vector<uint8_t>& out);

// How many encoding workers a capture gets: the processors this process may use (within its
// VELKAR_CPU_SHARE), one left to the run's thread, at least 1 and at most kMostCaptureWorkers.
constexpr int kMostCaptureWorkers = 4;
int CaptureWorkers();

class CaptureEncoder {
  public:
    // Frames of the screen at scale x scale into writer, on workers threads (at least 1).
    CaptureEncoder(std::unique_ptr<AnimationWriter> writer, int scale, int workers);
    // Stops the threads; a capture not finished is left unfinished.
    ~CaptureEncoder();
    CaptureEncoder(const CaptureEncoder&) = delete;
    CaptureEncoder& operator=(const CaptureEncoder&) = delete;

    uint64_t shortestFrameMs() const { return shortestMs_; }
    // Queue picture, shown from timeMs. picture's pixels are taken (it is left holding a spare
    // buffer of the queue's to copy the next picture into). Waits while the queue is full. False
    // once a frame before failed (error() says why); nothing is queued then.
    bool add(ScreenCopy& picture, uint64_t timeMs);
    // Every queued frame written, then the last one shown until endMs; the file is complete.
    bool finish(uint64_t endMs, std::string* error);
    // The first failure, or empty.
    std::string error() const;
    // The file's name (known for sure once finish() has put it in place).
    const std::string& path() const { return writer_->path(); }
    // How many frames may be queued, being encoded or waiting to be written at one time.
    size_t capacity() const { return capacity_; }
    // The most frames that were at one time so far.
    int mostInFlight() const;

  private:
    struct Job {
        uint64_t sequence = 0, timeMs = 0;
        ScreenCopy picture, previous;
        bool hasPrevious = false;
    };
    struct Encoded {
        std::unique_ptr<AnimationWriter::Frame> frame;
        uint64_t timeMs = 0;
    };
    void encodeLoop();
    void writeLoop();
    void stopThreads();

    std::unique_ptr<AnimationWriter> writer_;
    const int scale_;
    const size_t capacity_;  // frames queued or being encoded or waiting to be written
    const uint64_t shortestMs_;
    const bool needsPrevious_;
    ScreenCopy last_;  // the picture queued last, the "previous" of the next one (run's thread)
    bool haveLast_ = false;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Job>> waiting_;   // queued, not yet taken by a worker
    std::vector<std::unique_ptr<Job>> spare_;    // jobs done with, their buffers kept
    std::map<uint64_t, Encoded> encoded_;        // encoded, waiting for their turn to be added
    uint64_t queued_ = 0;                        // frames queued so far
    uint64_t added_ = 0;                         // frames the writer thread has taken in order
    size_t inFlight_ = 0;
    int mostInFlight_ = 0;
    bool closing_ = false;
    std::string error_;
    std::vector<std::thread> workers_;
    std::thread writerThread_;
};

}  // namespace host
