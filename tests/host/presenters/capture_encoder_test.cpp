// capture_encoder_test.cpp - test side: the capture's queue and workers: every frame written,
// in order, each encoded with the picture before it; the queue bounded (a full queue makes the
// run wait, it drops nothing); a failure stops the capture and is reported; and a whole capture
// writes the same bytes on one worker as on several.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/platform/screen.h"
#include "host/presenters/capture_encoder.h"
#include "host/presenters/capture_presenter.h"
#include "host_test_util.h"

namespace {

using hosttest::TempDir;

// A writer that encodes a picture as the colour of its first pixel and the one before it, and
// records what it is given. encode() waits while `gate` is closed (frames let through so far).
class RecordingWriter : public host::AnimationWriter {
  public:
    struct Colour : Frame {
        uint8_t first = 0, previous = 0;
        bool hasPrevious = false;
    };
    struct Log {
        std::mutex mutex;
        std::vector<uint8_t> firsts, previouses;
        std::vector<uint64_t> times;
        std::vector<bool> hadPrevious;
        std::atomic<int> encoding{0}, mostEncoding{0};
        std::atomic<int> letThrough{1 << 30};
        std::atomic<int> encodeCalls{0};
        int failAt = -1;  // add() of that frame fails
        uint64_t endMs = 0;
        bool finished = false;
    };
    explicit RecordingWriter(Log& log) : log_(log) {}

    std::unique_ptr<Frame> encode(const uint8_t* rgb, const uint8_t* previous) const override {
        int mine = log_.encodeCalls++;
        while (mine >= log_.letThrough.load()) std::this_thread::yield();
        int now = ++log_.encoding;
        for (int most = log_.mostEncoding; now > most && !log_.mostEncoding.compare_exchange_weak(most, now);) {
        }
        auto frame = std::make_unique<Colour>();
        frame->first = rgb[0];
        frame->hasPrevious = previous != nullptr;
        frame->previous = previous ? previous[0] : 0;
        --log_.encoding;
        return frame;
    }
    bool needsPrevious() const override { return true; }
    bool add(std::unique_ptr<Frame> frame, uint64_t timeMs, std::string* error) override {
        std::lock_guard<std::mutex> lock(log_.mutex);
        if (static_cast<int>(log_.times.size()) == log_.failAt) {
            *error = "velkar: cannot write test.gif: the disk is full";
            return false;
        }
        auto* c = static_cast<Colour*>(frame.get());
        log_.firsts.push_back(c->first);
        log_.previouses.push_back(c->previous);
        log_.hadPrevious.push_back(c->hasPrevious);
        log_.times.push_back(timeMs);
        return true;
    }
    bool finish(uint64_t endMs, std::string*) override {
        log_.endMs = endMs;
        log_.finished = true;
        return true;
    }
    uint64_t shortestFrameMs() const override { return 7; }
    const std::string& path() const override { return path_; }

  private:
    Log& log_;
    std::string path_ = "test.gif";
};

// A 4x3 32-bit screen whose pixels are all the grey `shade` (RGB888 of a pixel: shade, shade,
// shade).
struct TestScreen {
    host::Screen screen;
    TestScreen() {
        std::string error;
        EXPECT_TRUE(screen.configure(4, 3, 32, &error)) << error;
    }
    host::ScreenCopy copy(uint8_t shade) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) host::PutPixel(screen.view(), x, y, host::Rgb{shade, shade, shade});
        host::ScreenCopy c;
        c.copyFrom(screen.view());
        return c;
    }
};

TEST(CaptureEncoder, EveryFrameIsWrittenInOrderWithThePictureBefore) {
    for (int workers : {1, 3}) {
        RecordingWriter::Log log;
        host::CaptureEncoder encoder(std::make_unique<RecordingWriter>(log), 1, workers);
        EXPECT_EQ(encoder.shortestFrameMs(), 7u);
        TestScreen screen;
        const int frames = 60;
        for (int i = 0; i < frames; ++i) {
            host::ScreenCopy picture = screen.copy(static_cast<uint8_t>(i * 3));
            ASSERT_TRUE(encoder.add(picture, 100 + i * 10)) << encoder.error();
        }
        std::string error;
        ASSERT_TRUE(encoder.finish(900, &error)) << error;
        ASSERT_TRUE(log.finished);
        EXPECT_EQ(log.endMs, 900u);
        ASSERT_EQ(log.times.size(), size_t(frames)) << workers << " workers";
        for (int i = 0; i < frames; ++i) {
            EXPECT_EQ(log.times[i], uint64_t(100 + i * 10)) << i;
            EXPECT_EQ(log.firsts[i], uint8_t(i * 3)) << i;
            EXPECT_EQ(log.hadPrevious[i], i > 0) << i;
            if (i > 0) {
                EXPECT_EQ(log.previouses[i], uint8_t((i - 1) * 3)) << i;
            }
        }
        EXPECT_LE(log.mostEncoding.load(), workers);
    }
}

TEST(CaptureEncoder, AFullQueueMakesTheRunWaitAndDropsNothing) {
    RecordingWriter::Log log;
    log.letThrough = 0;  // every encode waits until the test lets it through
    const int workers = 2, frames = 40;
    host::CaptureEncoder encoder(std::make_unique<RecordingWriter>(log), 1, workers);
    std::atomic<int> queued{0};
    std::thread run([&] {
        TestScreen screen;
        for (int i = 0; i < frames; ++i) {
            host::ScreenCopy picture = screen.copy(static_cast<uint8_t>(i));
            EXPECT_TRUE(encoder.add(picture, i * 10));
            ++queued;
        }
    });
    // While no frame is written, the run gets only as far as the queue holds; then the frames
    // go through one by one.
    const int capacity = static_cast<int>(encoder.capacity());
    ASSERT_GT(capacity, workers);  // each worker busy, and frames waiting behind them
    ASSERT_LT(capacity, frames);
    while (encoder.mostInFlight() < capacity && queued.load() <= capacity)
        std::this_thread::yield();
    for (int released = 0; released < frames; ++released) {
        // No more frames are written than were let through the encoder.
        int ahead = queued.load() - released;
        EXPECT_LE(ahead, capacity) << "after " << released << " frames let through";
        log.letThrough = released + 1;
    }
    run.join();
    std::string error;
    ASSERT_TRUE(encoder.finish(frames * 10, &error)) << error;
    EXPECT_EQ(log.times.size(), size_t(frames));
    EXPECT_EQ(encoder.mostInFlight(), capacity);  // the queue filled up, and no further
    for (int i = 0; i < frames && i < static_cast<int>(log.firsts.size()); ++i)
        EXPECT_EQ(log.firsts[i], uint8_t(i));
}

TEST(CaptureEncoder, AFailureStopsTheCaptureAndIsReported) {
    RecordingWriter::Log log;
    log.failAt = 5;
    host::CaptureEncoder encoder(std::make_unique<RecordingWriter>(log), 1, 2);
    TestScreen screen;
    int accepted = 0;
    for (int i = 0; i < 200; ++i) {
        host::ScreenCopy picture = screen.copy(static_cast<uint8_t>(i));
        if (!encoder.add(picture, i * 10)) break;
        ++accepted;
    }
    std::string error;
    EXPECT_FALSE(encoder.finish(5000, &error));
    EXPECT_EQ(error, "velkar: cannot write test.gif: the disk is full");
    EXPECT_EQ(encoder.error(), error);
    EXPECT_FALSE(log.finished);           // no file is completed after a failure
    EXPECT_EQ(log.times.size(), 5u);      // the frames before it were written
    EXPECT_LT(accepted, 200);             // and the run was told, not left queueing
}

TEST(CaptureEncoder, ScaledPicturesRepeatEachPixel) {
    TestScreen screen;
    host::PutPixel(screen.screen.view(), 1, 0, host::Rgb{9, 8, 7});
    std::vector<uint8_t> rgb;
    host::ScaledRgb(screen.screen.view(), 3, rgb);
    ASSERT_EQ(rgb.size(), size_t(12 * 9 * 3));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            const uint8_t* p = rgb.data() + (size_t(y) * 12 + x) * 3;
            bool inside = x >= 3 && x < 6 && y < 3;
            EXPECT_EQ(p[0], inside ? 9 : 0) << x << "," << y;
            EXPECT_EQ(p[2], inside ? 7 : 0) << x << "," << y;
        }
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same capture through the presenter on one worker and on four: the same file.
TEST(CaptureEncoder, OneWorkerAndSeveralWriteTheSameFile) {
    class Nothing : public host::Presenter {
      public:
        bool open(const host::RunPlan&, std::string*) override { return true; }
        void present(const host::ScreenView&, uint64_t) override {}
    };
    for (const char* extension : {".gif", ".webp"}) {
        TempDir dir;
        std::string files[2];
        for (int k = 0; k < 2; ++k) {
            Nothing inner;
            files[k] = dir / (std::string("run") + std::to_string(k) + extension);
            host::CapturePresenter capture(inner, nullptr);
            capture.setEncodingWorkers(k == 0 ? 1 : 4);
            uint64_t now = 0;
            capture.setClock([&now] { return now; });
            host::RunPlan plan;
            plan.device.width = 48;
            plan.device.height = 40;
            plan.scale = 2;
            plan.captureFile = files[k];
            std::string error;
            ASSERT_TRUE(capture.open(plan, &error)) << error;
            host::Screen screen;
            ASSERT_TRUE(screen.configure(48, 40, 16, &error));
            for (int i = 0; i < 30; ++i) {
                now = uint64_t(i) * 25;
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 48; ++x)
                        host::PutPixel(screen.view(), x, y,
                                       host::Rgb{uint8_t(x * 5 + i * 7), uint8_t(y * 6),
                                                 uint8_t((x + y + i) % 3 ? 200 : 10)});
                capture.present(screen.view(), i + 1);
            }
            now = 30 * 25;
            capture.finish(screen.view(), 30);
            EXPECT_EQ(capture.error(), "");
        }
        std::string one = ReadBytes(files[0]), four = ReadBytes(files[1]);
        EXPECT_FALSE(one.empty()) << extension;
        EXPECT_TRUE(one == four) << extension << ": one worker and four differ";
    }
}

}  // namespace
