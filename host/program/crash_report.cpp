// crash_report.cpp - host side: the fault handler and the tables it reads.
#include "host/program/crash_report.h"
#include "host/process/elf_symbols.h"
#include "host/process/signal_names.h"
#include "host/platform/input_file.h"
#include "host/platform/output_file.h"
#include "host/session/event_names.h"

#include "host/platform/code_place.h"

#include "frame/platform.h"

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

namespace host {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 24;

using Symbol = FunctionSymbol;

struct LoadedObject {
    uintptr_t start, end, base;
    std::string name;  // file name without its folder
};

// Everything the handler needs, made before any fault.
struct State {
    std::string appName, modulePath, moduleName, reportPath, outDir, device, commandLine;
    std::string reportTemporary;  // the report is written here, then renamed into place
    const EventRing* ring = nullptr;
    std::vector<Symbol> symbols;  // the module's functions, by start
    uintptr_t moduleBase = 0;
    bool moduleMapped = false;
    // velkar's own file, mapped (not read) at start: the handler scans its symbol table only
    // when a fault needs it, so a run that never faults pays nothing for it.
    const uint8_t* programFile = nullptr;
    size_t programSize = 0;
    uintptr_t programBase = 0;
    std::vector<LoadedObject> objects;
    struct sigaction before[std::size(kSignals)];
};

State* gState = nullptr;
volatile sig_atomic_t gInHandler = 0;
alignas(16) char gAltStack[64 * 1024];

// Where a report is written: a fixed buffer, cut at its end (the handler's is a static one).
struct ReportText {
    char* data;
    size_t capacity;
    size_t length = 0;
};
char gReportBuffer[32 * 1024];
ReportText gReport{gReportBuffer, sizeof gReportBuffer};

int NoteObject(dl_phdr_info* info, size_t, void* data) {
    auto* objects = static_cast<std::vector<LoadedObject>*>(data);
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD) continue;
        low = std::min<uintptr_t>(low, info->dlpi_addr + p.p_vaddr);
        high = std::max<uintptr_t>(high, info->dlpi_addr + p.p_vaddr + p.p_memsz);
    }
    if (low >= high) return 0;
    std::string name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "";
    if (name.empty()) {
        std::error_code ec;
        name = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    }
    objects->push_back(LoadedObject{low, high, info->dlpi_addr, name});
    return 0;
}

// --- In the handler: no allocation, no stdio, only the tables above. ---

void Put(ReportText& out, const char* text) {
    size_t n = std::strlen(text);
    n = std::min(n, out.capacity - out.length);
    std::memcpy(out.data + out.length, text, n);
    out.length += n;
}
void Put(ReportText& out, const std::string& text) { Put(out, text.c_str()); }

void PutHex(ReportText& out, uint64_t value, int minDigits = 1, bool upper = false) {
    const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[19];
    int n = 0;
    do {
        digits[n++] = hex[value & 15];
        value >>= 4;
    } while (value || n < minDigits);
    char text[24] = "0x";
    int k = 2;
    while (n) text[k++] = digits[--n];
    text[k] = 0;
    Put(out, text);
}

void PutDecimal(ReportText& out, uint64_t value) {
    char text[24];
    int k = 23;
    text[k] = 0;
    do {
        text[--k] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    Put(out, text + k);
}

const char* Basename(const std::string& path) {
    size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// The function of velkar's own that holds offset, found by a scan of the mapped file's symbol
// table (no allocation; the name as the linker has it, to be read through c++filt).
void PutProgramFunction(ReportText& out, uintptr_t lookup, uintptr_t offset) {
    const uint8_t* file = gState->programFile;
    size_t size = gState->programSize;
    auto at = [&](uint64_t where, uint64_t length) {
        return where <= size && length <= size - where;
    };
    if (!at(0, sizeof(Elf64_Ehdr))) return;
    Elf64_Ehdr header;
    std::memcpy(&header, file, sizeof header);
    if (header.e_shentsize != sizeof(Elf64_Shdr) ||
        !at(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)))
        return;
    for (uint16_t t = 0; t < header.e_shnum; ++t) {
        Elf64_Shdr table, strings;
        std::memcpy(&table, file + header.e_shoff + t * sizeof(Elf64_Shdr), sizeof table);
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= header.e_shnum) continue;
        std::memcpy(&strings, file + header.e_shoff + table.sh_link * sizeof(Elf64_Shdr),
                    sizeof strings);
        if (!at(table.sh_offset, table.sh_size) || !at(strings.sh_offset, strings.sh_size))
            return;
        for (uint64_t i = 0; i + sizeof(Elf64_Sym) <= table.sh_size; i += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, file + table.sh_offset + i, sizeof sym);
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 ||
                lookup < sym.st_value || lookup - sym.st_value >= std::max<uint64_t>(sym.st_size, 1) ||
                sym.st_name >= strings.sh_size)
                continue;
            const char* name = reinterpret_cast<const char*>(file + strings.sh_offset + sym.st_name);
            char shown[256];
            size_t n = strnlen(name, std::min<size_t>(strings.sh_size - sym.st_name, sizeof shown - 1));
            std::memcpy(shown, name, n);
            shown[n] = 0;
            Put(out, " in ");
            Put(out, shown);
            Put(out, "+");
            PutHex(out, offset - sym.st_value);
            return;
        }
    }
}

// "velkar_probe.so+0x1234 Crash()+0x10" for an address; lookup is the address to find (a
// return address minus one, so that it lies in the call).
void PutPlace(ReportText& out, uintptr_t address, uintptr_t lookup) {
    const State& s = *gState;
    for (const LoadedObject& o : s.objects) {
        if (lookup < o.start || lookup >= o.end) continue;
        Put(out, Basename(o.name));
        Put(out, "+");
        PutHex(out, address - o.base);
        uintptr_t offset = lookup - o.base;
        if (s.programFile && o.base == s.programBase) {
            PutProgramFunction(out, offset, address - o.base);
            return;
        }
        const std::vector<Symbol>* symbols = nullptr;
        if (s.moduleMapped && o.base == s.moduleBase) symbols = &s.symbols;
        if (!symbols) return;
        auto it =
            std::upper_bound(symbols->begin(), symbols->end(), offset,
                             [](uintptr_t value, const Symbol& sym) { return value < sym.start; });
        if (it == symbols->begin()) return;
        const Symbol& sym = *std::prev(it);
        if (sym.size != 0 && offset >= sym.start + sym.size) return;
        Put(out, " in ");
        Put(out, sym.name);
        Put(out, "+");
        PutHex(out, address - o.base - sym.start);
        return;
    }
    PutHex(out, address);
}

const char* EventLabel(uint16_t code) {
    const char* name = KnownEventName(code);
    return name ? name : "event";
}

uintptr_t FaultingPc(void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    if (!uc) return 0;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

bool WriteAll(int fd, const char* data, size_t length) {
    while (length) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// From the line after the headline to the command line: the backtrace from the frame at pc on
// (the frames of the way to the report before it are skipped; pcExact: pc is the faulting
// instruction itself, not a return address), the last events of ring and the command line.
void PutReportBody(ReportText& out, uintptr_t pc, bool pcExact, void* const* frames, int count,
                   const EventRing* ring) {
    const State& s = *gState;
    int first = 0;
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<uintptr_t>(frames[i]) == pc) first = i;
    Put(out, "backtrace:\n");
    for (int i = first, shown = 0; i < count && shown < kMaxFrames; ++i, ++shown) {
        uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]);
        Put(out, "  #");
        PutDecimal(out, static_cast<uint64_t>(shown));
        Put(out, " ");
        PutPlace(out, address, i == first && pcExact ? address : address - 1);
        Put(out, "\n");
    }

    if (ring && ring->count) {
        Put(out, "last events (time ms, code, word, long, answer):\n");
        uint64_t end = ring->count;
        uint64_t begin = end > EventRing::kSize ? end - EventRing::kSize : 0;
        for (uint64_t i = begin; i < end; ++i) {
            const EventRing::Entry& e = ring->entries[i % EventRing::kSize];
            Put(out, "  ");
            PutDecimal(out, e.time);
            Put(out, " ");
            PutHex(out, e.code, 4, true);
            Put(out, " ");
            PutHex(out, e.word, 4, true);
            Put(out, " ");
            PutHex(out, e.dword, 8, true);
            Put(out, e.answer < 0 ? " -" : e.answer ? " 1" : " 0");
            Put(out, "  ");
            Put(out, EventLabel(e.code));
            Put(out, e.answer < 0 ? ", being handled\n" : "\n");
        }
    }
    Put(out, "device: ");
    Put(out, s.device);
    Put(out, "\ncommand line: ");
    Put(out, s.commandLine);
    Put(out, "\n");
}

// The report into OUT/APP-crash.txt (the folder made if need be), whole or not at all: under a
// temporary name, every write and the close checked, then renamed into place (as output_file.h
// does outside a handler); false when it could not be written.
bool WriteReportFile(const ReportText& report) {
    const State& s = *gState;
    ::mkdir(s.outDir.c_str(), 0755);
    int fd = ::open(s.reportTemporary.c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, report.data, report.length);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(s.reportTemporary.c_str(), s.reportPath.c_str()) == 0;
    if (!ok) ::unlink(s.reportTemporary.c_str());
    return ok;
}

void OnFault(int sig, siginfo_t* info, void* context) {
    if (gInHandler || !gState) {  // a fault while reporting: the default ending
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    gInHandler = 1;
    const State& s = *gState;
    ReportText& out = gReport;
    out.length = 0;
    Put(out, "velkar: ");
    Put(out, s.appName);
    Put(out, " crashed: ");
    Put(out, SignalName(sig));
    if (sig != SIGABRT && info) {
        Put(out, " at address ");
        PutHex(out, reinterpret_cast<uintptr_t>(info->si_addr));
    }
    Put(out, "\n");
    uintptr_t pc = FaultingPc(context);
    if (pc) {
        Put(out, "  in ");
        PutPlace(out, pc, pc);
        Put(out, "\n");
    }
    void* frames[kMaxFrames + 8];
    int count = backtrace(frames, kMaxFrames + 8);
    PutReportBody(out, pc, true, frames, count, s.ring);

    // The file first, so that the report on stderr can say where it is.
    bool written = WriteReportFile(out);
    WriteAll(2, out.data, out.length);
    // What the run was writing is unfinished: no part of a file is left under its name.
    RemoveUnfinishedOutputs(2);
    out.length = 0;
    Put(out, written ? "velkar: wrote " : "velkar: cannot write the crash report ");
    Put(out, s.reportPath);
    Put(out, "\n");
    Put(out, "velkar: exit status 5: the applet crashed\n");
    WriteAll(2, out.data, out.length);
    ::_exit(kCrashExitStatus);
}

// The place of an address in a line of its own ("velkar_hostile.so+0x1a2b in Spin()+0x1f"), for
// the reports of the platform services.
std::string NamePlace(const void* address) {
    char buffer[512];
    ReportText out{buffer, sizeof buffer - 1};
    auto at = reinterpret_cast<uintptr_t>(address);
    // A return address: the call is the byte before it.
    PutPlace(out, at, at - 1);
    return std::string(out.data, out.length);
}

}  // namespace

CrashGuard::CrashGuard(const AppFolder& app, const std::string& outDir, const std::string& device,
                       const std::string& commandLine, const EventRing* ring) {
    // glibc loads its unwinder on the first backtrace(): do that now, not in the handler.
    void* warm[2];
    backtrace(warm, 2);

    auto* s = new State();
    s->appName = app.name;
    s->modulePath = app.modulePath;
    s->outDir = outDir;
    s->reportPath = (std::filesystem::path(outDir) / (app.name + "-crash.txt")).string();
    s->reportTemporary = (std::filesystem::path(outDir) / ("." + app.name + "-crash.txt.velkar-" +
                                                           std::to_string(getpid())))
                             .string();
    s->device = device;
    s->commandLine = commandLine;
    s->ring = ring;
    s->objects.reserve(64);
    dl_iterate_phdr(NoteObject, &s->objects);
    // The program's own file, mapped once for the handler: the first object is the program.
    static const std::pair<const uint8_t*, size_t> program = [] {
        int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0) return std::pair<const uint8_t*, size_t>{nullptr, 0};
        void* map = MAP_FAILED;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        if (map == MAP_FAILED) return std::pair<const uint8_t*, size_t>{nullptr, 0};
        return std::pair<const uint8_t*, size_t>{static_cast<const uint8_t*>(map),
                                                 static_cast<size_t>(st.st_size)};
    }();
    s->programFile = program.first;
    s->programSize = program.second;
    if (!s->objects.empty()) s->programBase = s->objects.front().base;
    gState = s;
    gInHandler = 0;
    SetCodePlaceNamer(NamePlace);

    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &s->before[i]);
}

CrashGuard::~CrashGuard() { moduleUnloaded(); }

void CrashGuard::moduleUnloaded() {
    State* s = gState;
    if (!s) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &s->before[i], nullptr);
    SetCodePlaceNamer(nullptr);
    gState = nullptr;
    delete s;
}

bool CrashGuard::reportAppletFault(const AppletFault& fault, const EventRing* events, FILE* err) {
    const State* s = gState;
    if (!s) return false;
    std::vector<char> buffer(sizeof gReportBuffer);
    ReportText out{buffer.data(), buffer.size()};
    auto caller = reinterpret_cast<uintptr_t>(fault.caller);
    Put(out, "velkar: " + s->appName + " faulted: " + fault.what + ", called from ");
    PutPlace(out, caller, caller - 1);
    Put(out, "\n");
    PutReportBody(out, caller, false, fault.frames.data(), static_cast<int>(fault.frames.size()),
                  events);
    bool written = WriteReportFile(out);
    std::fwrite(out.data, 1, out.length, err);
    std::fprintf(err, "velkar: %s %s\n", written ? "wrote" : "cannot write the crash report",
                 s->reportPath.c_str());
    return written;
}

void CrashGuard::moduleLoaded() {
    State* s = gState;
    if (!s) return;
    std::vector<LoadedObject> objects;
    objects.reserve(64);
    dl_iterate_phdr(NoteObject, &objects);
    // The module's own functions: read now that the loader has checked the file is a module.
    std::vector<Symbol> symbols = ReadFunctionSymbols(s->modulePath);
    std::error_code ec;
    std::filesystem::path module = std::filesystem::canonical(s->modulePath, ec);
    for (const LoadedObject& o : objects) {
        std::filesystem::path p = std::filesystem::canonical(o.name, ec);
        if (!ec && p == module) {
            s->moduleBase = o.base;
            s->moduleMapped = true;
        }
    }
    // The old tables are not read while they are replaced: no fault is being handled now.
    s->objects.swap(objects);
    s->symbols.swap(symbols);
}

}  // namespace host
