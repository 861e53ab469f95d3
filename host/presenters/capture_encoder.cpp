// capture_encoder.cpp - host side: the capture's queue, its encoding workers and its writer.
#include "host/presenters/capture_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/platform/cpu_share.h"

namespace host {

// Carries pictures from the thread that calls add() through a pool of encoding workers to one
// writer thread. Each picture becomes a numbered job; the workers scale and encode jobs in
// whatever order they finish, and the writer passes the results to the AnimationWriter strictly by
// number. One mutex guards the queues, the counters and the first error, and one condition
// variable wakes every side. An error makes add() refuse further pictures, while finish() lets the
// threads drain the queue before it completes the file.
void ScreenCopy::copyFrom(const ScreenView& screen) {
    size_t size = static_cast<size_t>(screen.width) * screen.height * BytesPerPixel(screen.depth);
    bytes.resize(size);
    if (size) std::memcpy(bytes.data(), screen.pixels, size);
    width = screen.width;
    height = screen.height;
    depth = screen.depth;
}

// The view borrows bytes without copying, so it must not be used past the next copyFrom() or the
// end of this object.
ScreenView ScreenCopy::view() const {
    ScreenView v;
    v.pixels = const_cast<uint8_t*>(bytes.data());
    v.width = width;
    v.height = height;
    v.depth = depth;
    return v;
}

// Enlarges by repeating pixels: at scale 3, output column 7 reads source column 7 / 3 = 2. A scale
// of 1 or less hands over the converted picture as it is.
void ScaledRgb(const ScreenView& screen, int scale, std::vector<uint8_t>& out) {
    std::vector<uint8_t> rgb = ToRGB888(screen);
    if (scale <= 1) {
        out.swap(rgb);
        return;
    }
    int w = screen.width * scale, h = screen.height * scale;
    out.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* from =
                rgb.data() + (static_cast<size_t>(y / scale) * screen.width + x / scale) * 3;
            std::copy(from, from + 3, out.data() + (static_cast<size_t>(y) * w + x) * 3);
        }
}

int CaptureWorkers() {
    int cores = UsableCores();
    if (int share = CpuShareLimit(); share > 0) cores = std::min(cores, share);
    // Leaves one core for the rest of the program, but gives at least one worker: 8 cores with a
    // share of 3 make 2, if kMostCaptureWorkers allows it.
    return std::clamp(cores - 1, 1, kMostCaptureWorkers);
}

CaptureEncoder::CaptureEncoder(std::unique_ptr<AnimationWriter> writer, int scale, int workers)
    : writer_(std::move(writer)),
      scale_(std::max(scale, 1)),
      // Enough for every worker to hold one frame and have the next one ready, and a frame
      // each waiting to be written.
      capacity_(2 * static_cast<size_t>(std::max(workers, 1)) + 1),
      shortestMs_(writer_->shortestFrameMs()),
      needsPrevious_(writer_->needsPrevious()) {
    // Started in the body, when every member the loops use has been initialised.
    for (int i = 0; i < std::max(workers, 1); ++i) workers_.emplace_back([this] { encodeLoop(); });
    writerThread_ = std::thread([this] { writeLoop(); });
}

CaptureEncoder::~CaptureEncoder() { stopThreads(); }

// Setting closing_ under the mutex keeps a thread from missing it between its test and its sleep.
// The joinable() tests let the destructor call this again after finish().
void CaptureEncoder::stopThreads() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    if (writerThread_.joinable()) writerThread_.join();
}

// Blocks while capacity_ pictures are in flight. The swap avoids copying the pixels and leaves the
// caller with a recycled job's old buffers, so picture's contents are stale after success. One
// thread at a time may call this: last_ and haveLast_ are used outside the mutex.
bool CaptureEncoder::add(ScreenCopy& picture, uint64_t timeMs) {
    std::unique_ptr<Job> job;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return inFlight_ < capacity_ || !error_.empty(); });
        if (!error_.empty() || closing_) return false;
        if (!spare_.empty()) {
            job = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!job) job = std::make_unique<Job>();  // only until the queue has its buffers
    std::swap(job->picture, picture);
    job->timeMs = timeMs;
    job->hasPrevious = needsPrevious_ && haveLast_;
    if (needsPrevious_) {
        // The job gets its own copy, because the next add() overwrites last_ while a worker may
        // still be encoding this one.
        if (haveLast_) job->previous.copyFrom(last_.view());
        last_.copyFrom(job->picture.view());
        haveLast_ = true;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job->sequence = queued_++;
        waiting_.push_back(std::move(job));
        // Counts a picture until the writer is done with it, so encoded frames awaiting their turn
        // also hold back add().
        ++inFlight_;
        mostInFlight_ = std::max(mostInFlight_, static_cast<int>(inFlight_));
    }
    changed_.notify_all();
    return true;
}

void CaptureEncoder::encodeLoop() {
    std::vector<uint8_t> rgb, previous;
    for (;;) {
        std::unique_ptr<Job> job;
        bool failed = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return !waiting_.empty() || closing_; });
            // An empty queue here means closing; jobs still waiting at that time are worked off
            // first.
            if (waiting_.empty()) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
            failed = !error_.empty();
        }
        Encoded done;
        done.timeMs = job->timeMs;
        // After a failure the frames still queued only pass through, so that finish() returns.
        if (!failed) {
            try {
                ScaledRgb(job->picture.view(), scale_, rgb);
                if (job->hasPrevious) ScaledRgb(job->previous.view(), scale_, previous);
                done.frame = writer_->encode(rgb.data(), job->hasPrevious ? previous.data() : nullptr);
            } catch (const std::bad_alloc&) {
                done.frame = nullptr;  // the writer reports a frame that could not be encoded
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Stored even without a frame: a gap in the sequence would leave the writer waiting
            // for that number for good.
            encoded_[job->sequence] = std::move(done);
            spare_.push_back(std::move(job));
        }
        changed_.notify_all();
    }
}

void CaptureEncoder::writeLoop() {
    for (;;) {
        Encoded next;
        bool failed = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] {
                // Only the next number will do: if frame 3 is ready before frame 2, it stays in
                // encoded_ until 2 is written.
                return encoded_.count(added_) || (closing_ && added_ == queued_);
            });
            auto it = encoded_.find(added_);
            if (it == encoded_.end()) return;
            next = std::move(it->second);
            encoded_.erase(it);
            failed = !error_.empty();
        }
        std::string why;
        // Runs outside the mutex, so that add() and the workers go on during file output. After an
        // earlier failure the frame is dropped, yet still counted below.
        bool ok = failed || writer_->add(std::move(next.frame), next.timeMs, &why);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++added_;
            --inFlight_;
            if (!ok && error_.empty()) error_ = why.empty() ? "velkar: a capture frame failed" : why;
        }
        changed_.notify_all();
    }
}

bool CaptureEncoder::finish(uint64_t endMs, std::string* error) {
    stopThreads();  // every queued frame is encoded and written before the threads end
    std::string why = this->error();
    // With the threads joined, nothing else uses writer_; a failed capture is never finished.
    if (why.empty() && writer_->finish(endMs, &why)) return true;
    if (error) *error = why;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (error_.empty()) error_ = why;
    }
    return false;
}

std::string CaptureEncoder::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

int CaptureEncoder::mostInFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mostInFlight_;
}

}  // namespace host
