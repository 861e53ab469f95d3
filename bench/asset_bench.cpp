// asset_bench.cpp - host side: velkar_asset_bench, the applets' image readers against
// stb_image on the same files (Google Benchmark).
//
// tga_image::load (cube) and ppm_image_load (skybox) read through the host's file manager, as
// in the applets, with their pixel buffers from the host's helper allocator; stb_image reads
// the same files with its own stdio reads. Files: TGA uncompressed and run-length, 24 and 32
// bits, 256 and 1024 pixels square; PPM 256 and 1024 square; made up at start in a temporary
// folder. At the end the ratio of each pair is printed: stb's time over velkar's (above 1:
// velkar reads faster).
#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/session/session_testing.h"
#include "bench/null_session.h"
#include "bench/test_images.h"
#include "bench/times_reporter.h"
#include "cube/tga_image.h"
#include "host/session/session.h"
#include "host/session/session_impl.h"
#include "skybox/ppm_image.h"

// The readers are module code: their Helper_Malloc and Helper_Free go through this table, which
// reaches the session the benchmark calls them for (SessionTesting::callAsModule).
const HelperFuncs* moduleHelpers = &host::HostHelpers();

namespace {

using namespace velkar::bench;

struct AssetFile {
    std::string name;   // in the folder
    std::string label;  // "tga raw 24-bit 256"
    size_t pixelBytes;  // decoded size
};

std::string gDir;
std::unique_ptr<host::Session> gSession;
std::vector<AssetFile> gFiles;

bool MakeFiles(std::string* error) {
    char pattern[] = "/tmp/velkar_asset_bench_XXXXXX";
    if (!mkdtemp(pattern)) {
        *error = "velkar_asset_bench: cannot make a temporary folder";
        return false;
    }
    gDir = pattern;
    for (int size : {256, 1024}) {
        for (int channels : {3, 4}) {
            std::vector<uint8_t> picture = MakePicture(size, size, channels);
            for (bool rle : {false, true}) {
                std::string name = std::string("t_") + (rle ? "rle" : "raw") +
                                   std::to_string(channels * 8) + "_" + std::to_string(size) +
                                   ".tga";
                if (!WriteFile(gDir + "/" + name, EncodeTga(picture, size, size, channels, rle))) {
                    *error = "velkar_asset_bench: cannot write " + gDir + "/" + name;
                    return false;
                }
                gFiles.push_back({name,
                                  std::string("tga ") + (rle ? "run-length " : "raw ") +
                                      std::to_string(channels * 8) + "-bit " + std::to_string(size),
                                  picture.size()});
            }
        }
        std::vector<uint8_t> rgb = MakePicture(size, size, 3);
        std::string name = "p_" + std::to_string(size) + ".ppm";
        if (!WriteFile(gDir + "/" + name, EncodePpm(rgb, size, size))) {
            *error = "velkar_asset_bench: cannot write " + gDir + "/" + name;
            return false;
        }
        gFiles.push_back({name, "ppm " + std::to_string(size), rgb.size()});
    }
    return true;
}

void RemoveFiles() {
    for (const AssetFile& f : gFiles) unlink((gDir + "/" + f.name).c_str());
    if (!gDir.empty()) rmdir(gDir.c_str());
}

bool IsPpm(const AssetFile& f) {
    return f.name.size() > 4 && f.name.rfind(".ppm") == f.name.size() - 4;
}

// One load by the applet's reader, the buffer given back; the pixels' first bytes into sink.
bool VelkarLoad(const AssetFile& f, std::vector<uint8_t>* copy) {
    bool ok = false;
    Shell* shell = host::SessionTesting(*gSession).shell();
    host::SessionTesting(*gSession).callAsModule([&] {
        if (IsPpm(f)) {
            int32_t w = 0, h = 0;
            unsigned char* pixels = ppm_image_load(shell, f.name.c_str(), &w, &h);
            ok = pixels != nullptr;
            if (pixels) {
                benchmark::DoNotOptimize(pixels[0]);
                if (copy) copy->assign(pixels, pixels + f.pixelBytes);
                moduleHelpers->Free(pixels);
            }
        } else {
            tga_image image(shell);
            ok = image.load(f.name.c_str());
            if (ok) {
                benchmark::DoNotOptimize(image.get_pixels()[0]);
                if (copy) copy->assign(image.get_pixels(), image.get_pixels() + f.pixelBytes);
            }
        }
    });
    return ok;
}

bool StbLoad(const AssetFile& f, std::vector<uint8_t>* copy) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load((gDir + "/" + f.name).c_str(), &w, &h, &channels, 0);
    if (!pixels) return false;
    benchmark::DoNotOptimize(pixels[0]);
    if (copy) copy->assign(pixels, pixels + f.pixelBytes);
    stbi_image_free(pixels);
    return true;
}

void BM_Load(benchmark::State& state, const AssetFile* f, bool velkar) {
    for (auto _ : state) {
        if (!(velkar ? VelkarLoad(*f, nullptr) : StbLoad(*f, nullptr))) {
            state.SkipWithError(("cannot read " + f->name).c_str());
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f->pixelBytes));
    state.SetLabel(f->label);
}

// What a load costs on the platform before any decoding, beside what the C library asks of stb:
// the zero-filled block Helper_Malloc promises against a plain malloc, and the sandboxed file
// manager's open and release against fopen and fclose. Arg: 0 the platform, 1 the C library.
void BM_AllocateFrame(benchmark::State& state) {
    const uint32_t size = 1024 * 1024 * 3 + 1;  // a 1024 x 1024 RGB buffer, as the readers ask
    bool platform = state.range(0) == 0;
    for (auto _ : state) {
        if (platform) {
            host::SessionTesting(*gSession).callAsModule([&] {
                void* block = moduleHelpers->Malloc(size, "asset_bench", 1);
                benchmark::DoNotOptimize(block);
                moduleHelpers->Free(block);
            });
        } else {
            void* block = std::malloc(size);
            benchmark::DoNotOptimize(block);
            std::free(block);
        }
    }
    state.SetLabel(platform ? "Helper_Malloc + Helper_Free, zero-filled" : "malloc + free");
}
BENCHMARK(BM_AllocateFrame)->ArgName("libc")->Arg(0)->Arg(1);

void BM_OpenFile(benchmark::State& state) {
    bool platform = state.range(0) == 0;
    const AssetFile& f = gFiles.front();
    std::string path = gDir + "/" + f.name;
    for (auto _ : state) {
        if (platform) {
            host::SessionTesting(*gSession).callAsModule([&] {
                void* manager = nullptr;
                if (Shell_CreateInstance(host::SessionTesting(*gSession).shell(), ClsFileMgr, &manager) != 0) return;
                File* file =
                    FileMgr_OpenFile(static_cast<FileMgr*>(manager), f.name.c_str(), FileModeRead);
                benchmark::DoNotOptimize(file);
                if (file) Object_Release(file);
                Object_Release(manager);
            });
        } else {
            FILE* file = std::fopen(path.c_str(), "rb");
            benchmark::DoNotOptimize(file);
            if (file) std::fclose(file);
        }
    }
    state.SetLabel(platform ? "file manager, OpenFile, releases" : "fopen + fclose");
}
BENCHMARK(BM_OpenFile)->ArgName("libc")->Arg(0)->Arg(1);

// What one File_Read of one byte costs the module, the call through the file's table included:
// the host's file (its buffer holding the byte, as for the readers' headers and run-length
// packets), against the least such a call can cost, a table entry that only hands over the next
// byte of a memory buffer, and against getc_unlocked, the C library's inline buffered read.
// Each iteration opens the largest file and reads 65,536 bytes one at a time; items are reads.
// Arg: 0 the host, 1 the least call, 2 the C library.
struct MemoryFile {
    File file;
    const uint8_t* next;
    const uint8_t* end;
};

int32_t MemoryFileRead(File* self, void* buffer, uint32_t count) {
    auto* m = reinterpret_cast<MemoryFile*>(self);
    if (count != 1 || m->next == m->end) return 0;
    *static_cast<uint8_t*>(buffer) = *m->next++;
    return 1;
}
FileOps gMemoryFileOps = {{nullptr, nullptr}, MemoryFileRead};

constexpr int kBytesRead = 65536;

// kBytesRead one-byte reads through the file's table; their sum.
__attribute__((noinline)) uint32_t ReadBytesOneByOne(File* file) {
    uint32_t sum = 0;
    for (int i = 0; i < kBytesRead; ++i) {
        uint8_t byte = 0;
        if (File_Read(file, &byte, 1) != 1) break;
        sum += byte;
    }
    return sum;
}

void BM_FileReadByte(benchmark::State& state) {
    const AssetFile* largest = &gFiles.front();
    for (const AssetFile& f : gFiles)
        if (f.pixelBytes > largest->pixelBytes) largest = &f;
    std::string path = gDir + "/" + largest->name;
    std::vector<uint8_t> bytes(kBytesRead, 7);
    for (auto _ : state) {
        uint32_t sum = 0;
        switch (state.range(0)) {
            case 0:
                host::SessionTesting(*gSession).callAsModule([&] {
                    void* manager = nullptr;
                    if (Shell_CreateInstance(host::SessionTesting(*gSession).shell(), ClsFileMgr,
                                             &manager) != 0)
                        return;
                    File* file = FileMgr_OpenFile(static_cast<FileMgr*>(manager),
                                                  largest->name.c_str(), FileModeRead);
                    if (file) {
                        sum = ReadBytesOneByOne(file);
                        Object_Release(file);
                    }
                    Object_Release(manager);
                });
                break;
            case 1: {
                MemoryFile m = {{&gMemoryFileOps}, bytes.data(), bytes.data() + bytes.size()};
                File* file = &m.file;
                benchmark::DoNotOptimize(file);  // a table the compiler cannot see through
                sum = ReadBytesOneByOne(file);
                break;
            }
            default: {
                FILE* file = std::fopen(path.c_str(), "rb");
                if (!file) break;
                for (int i = 0; i < kBytesRead; ++i) {
                    int c = getc_unlocked(file);
                    if (c == EOF) break;
                    sum += static_cast<uint32_t>(c);
                }
                std::fclose(file);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBytesRead);
    static const char* const kLabels[] = {"host File_Read", "least call through a table",
                                          "getc_unlocked"};
    state.SetLabel(kLabels[std::min<int64_t>(state.range(0), 2)]);
}
BENCHMARK(BM_FileReadByte)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// After the usual table: for each file, stb's time over velkar's.
class RatioReporter : public TimesReporter {
  protected:
    void Summarise() override {
        std::printf("\n%-26s %12s %12s %8s\n", "file", "velkar us", "stb us", "stb/velkar");
        for (const AssetFile& f : gFiles) {
            auto v = times().find("load/" + f.name + "/velkar");
            auto s = times().find("load/" + f.name + "/stb_image");
            if (v == times().end() || s == times().end()) continue;
            // Adjusted times are in the benchmarks' unit, microseconds.
            std::printf("%-26s %12.1f %12.1f %8.3f\n", f.label.c_str(), v->second, s->second,
                        s->second / v->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Large blocks from the heap, and freed memory kept: otherwise whether a load pays for fresh
    // pages depends on which case ran before it, for either reader.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    std::string error;
    auto cube = FindAppFolder("velkar_02", &error);
    if (!cube || !MakeFiles(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        RemoveFiles();
        return 1;
    }
    // A session on the folder of made-up files; its applet is never started, the readers only
    // need its shell, file manager and helper allocator.
    host::AppFolder folder = *cube;
    folder.dir = gDir;
    folder.name = "velkar_asset_bench";
    host::RunPlan plan;
    plan.app = folder;
    host::RunHandles handles;
    handles.log = nullptr;
    gSession = host::Session::Open(plan, handles, &error);
    if (!gSession) {
        std::fprintf(stderr, "%s\n", error.c_str());
        RemoveFiles();
        return 1;
    }
    // Both readers must give the same pixels, or the race is not a fair one.
    for (const AssetFile& f : gFiles) {
        std::vector<uint8_t> a, b;
        if (!VelkarLoad(f, &a) || !StbLoad(f, &b) || a != b) {
            std::fprintf(stderr, "velkar_asset_bench: the readers disagree on %s\n",
                         f.label.c_str());
            RemoveFiles();
            return 1;
        }
    }
    for (const AssetFile& f : gFiles) {
        benchmark::RegisterBenchmark(("load/" + f.name + "/velkar").c_str(), BM_Load, &f, true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("load/" + f.name + "/stb_image").c_str(), BM_Load, &f, false)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gSession.reset();
    RemoveFiles();
    return 0;
}
