/*
 * Runs each chosen target's inputs in worker processes of this same executable and gathers what
 * went wrong. Run splits each target's input count into ranges, and `jobs` slot threads take
 * ranges from a shared atomic counter. A range is worked through by one worker or more: after a
 * crash or hang, a new worker starts from the next input. Each worker reports through shared
 * memory holding a WorkerProgress (current input, started, finished, caught failures), and its
 * output goes to a per-slot log. After all slots end, SaveFindings remakes each sample's first
 * input from the seeds and run seed, and Table writes the summary.
 */
#include "fuzz/Supervisor.h"

#include "fuzz/Progress.h"
#include "fuzz/Seeds.h"
#include "fuzz/Worker.h"

#include "core/base/Handles.h"
#include "core/base/TextConvert.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace fuzz {
namespace {

// The order of the kinds indexes both kKindNames and each run's findings array.
enum Kind { kCrash, kHang, kSlow, kEscaped, kCheck, kKinds };
constexpr std::array<const char*, kKinds> kKindNames = {"crash", "hang", "slow", "escaped", "check"};

// How many inputs of one kind failed; for each distinct text (exception,
// check, exit code and what the worker wrote, how a slow input was made) the
// first of them and how many.
struct Finding {
    struct Sample {
        uint32_t first;
        uint32_t count;
        std::string key;  // what tells this failure from others
        std::string what;
    };
    static constexpr size_t kSamples = 8;

    uint32_t count = 0;
    std::vector<Sample> samples;  // at most kSamples; later texts count in the last

    // A sample is matched by key. Once kSamples exist, any unknown key is folded into the last
    // sample. Workers report out of order, so each sample keeps its lowest index and that input's
    // text: a sample first seen at 50 becomes first 20 after Add(20, same key).
    void Add(uint32_t index, const std::string& key, const std::string& what, uint32_t n = 1) {
        if (n == 0) return;
        count += n;
        for (size_t i = 0; i < samples.size(); ++i) {
            if (samples[i].key == key || i + 1 == kSamples) {
                if (index < samples[i].first) {
                    samples[i].first = index;
                    samples[i].what = what;
                }
                samples[i].count += n;
                return;
            }
        }
        samples.push_back({index, n, key, what});
    }
    void Add(const CaughtFailures& caught) {
        // Only the stored entries are read, even when `kinds` exceeds kDistinctFailures. The key
        // is the text itself, so exceptions and checks are grouped by their text.
        for (LONG i = 0; i < caught.kinds && i < kDistinctFailures; ++i) {
            const CaughtFailure& entry = caught.distinct[i];
            Add(uint32_t(entry.first), entry.what, entry.what, uint32_t(entry.count));
        }
    }
    // Slow inputs, told apart by how they were made.
    void AddSlow(const CaughtFailures& caught) {
        for (LONG i = 0; i < caught.kinds && i < kDistinctFailures; ++i) {
            const CaughtFailure& entry = caught.distinct[i];
            // An entry of 12,345 ms prints "ran 12.3 s". The key stays entry.what, so slow inputs
            // are grouped by how they were made, not by their time.
            char what[320];
            std::snprintf(what, sizeof what, "ran %.1f s, over the %.0f s an input may take; made as: %s",
                          entry.milliseconds / 1000.0, kSlowMilliseconds / 1000.0, entry.what);
            Add(uint32_t(entry.first), entry.what, what, uint32_t(entry.count));
        }
    }
};

struct TargetRun {
    const Target* target = nullptr;
    // `count` is the number of inputs planned. `inputs` counts those run so far.
    uint32_t count = 0;
    std::mutex lock;  // guards what follows; several slots run ranges of one target
    uint32_t inputs = 0;
    std::array<Finding, kKinds> findings;
    std::string error;  // the target could not run at all
    double workerSeconds = 0;
    std::vector<Seed> seeds;  // read at the first failure, to make its input again

    // How input `index` was made (the lock held).
    std::string Made(uint32_t index, uint64_t runSeed) {
        // Seeds are loaded lazily, under the lock, and kept for later calls and for SaveFindings.
        if (seeds.empty()) seeds = LoadSeeds(*target);
        std::string made;
        // The input bytes are discarded here; only the description of how input `index` was made
        // is wanted.
        if (!seeds.empty()) (void)MakeInput(*target, seeds, runSeed, index, &made);
        return made;
    }
};

struct Range {
    TargetRun* run;
    uint32_t from;
    uint32_t to;
};

// What became of one worker process.
struct WorkerEnd {
    enum How { Finished, Crashed, Hung, SetupFailed } how = Finished;
    // After a finished worker, `index` is still read from the progress memory, but RunRange
    // ignores it.
    uint32_t index = 0;  // the input running when it crashed or hung
    std::string note;
    // The key groups crashes and hangs whose notes differ only in fault addresses.
    std::string key;  // the note without the places of faults
    CaughtFailures escaped{};
    CaughtFailures checks{};
    CaughtFailures slow{};
    double seconds = 0;
};

std::string ExitText(DWORD code) {
    const char* meaning = "";
    switch (code) {
    case 3: meaning = " (abort: \"terminate called\" or abort())"; break;
    case 0xC0000005: meaning = " (access violation)"; break;
    case 0xC00000FD: meaning = " (stack overflow)"; break;
    case 0xC0000409: meaning = " (fail fast)"; break;
    case 0xC0000374: meaning = " (heap corruption)"; break;
    case 0xC0000094: meaning = " (integer division by zero)"; break;
    case 0xC000001D: meaning = " (illegal instruction)"; break;
    case 0x80000003: meaning = " (breakpoint)"; break;
    default: break;
    }
    char text[96];
    // For example, 0xC0000005 gives "exit code 0xC0000005 (access violation)". Codes not listed
    // get the number alone.
    std::snprintf(text, sizeof text, "exit code 0x%08lX%s", code, meaning);
    return text;
}

// The end of what a worker wrote to stderr, from the start of a line.
std::string LogTail(const std::wstring& path) {
    std::string log = ReadFileBytes(path);
    // The last 600 bytes are kept, and the partial first line is dropped. A tail with no newline
    // is kept whole.
    if (log.size() > 600) {
        log.erase(0, log.size() - 600);
        if (const size_t line = log.find('\n'); line != std::string::npos) log.erase(0, line + 1);
    }
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) log.pop_back();
    return log.empty() ? "(the worker wrote nothing)" : log;
}

std::string Indented(const std::string& text) {
    std::string out = "  ";
    for (const char c : text) {
        out += c;
        // Every line after a newline is indented two spaces, so a multi-line text sits under its
        // heading in the summary.
        if (c == '\n') out += "  ";
    }
    return out;
}

// "crash-1234": the saved input is <name>.bin, what happened <name>.txt.
std::wstring SavedName(size_t kind, uint32_t index) {
    return StringToWide(kKindNames[kind], CP_UTF8) + L"-" + std::to_wstring(index);
}

// Crashes at different addresses of one module are mostly one fault: the
// worker writes the address on a line of its own, starting "  at ".
std::string WithoutPlaces(const std::string& note) {
    std::string key;
    for (size_t at = 0; at < note.size();) {
        size_t end = note.find('\n', at);
        if (end == std::string::npos) end = note.size();
        // Lines starting "  at " are dropped. The others keep their '\n'; on the last line, append
        // clamps the count at the end of the string.
        if (note.compare(at, 5, "  at ") != 0) key.append(note, at, end - at + 1);
        at = end + 1;
    }
    return key;
}

void ClearSavedInputs(const std::wstring& folder) {
    for (const wchar_t* pattern : {L"*.bin", L"*.txt"}) {
        for (const std::wstring& path : FilesIn(folder, pattern)) DeleteFileW(path.c_str());
    }
}

class Supervisor {
public:
    explicit Supervisor(const RunOptions& options) : options_(options) {}
    int Run();

private:
    void Slot(unsigned slot);
    void RunRange(const Range& range, unsigned slot);
    WorkerEnd RunWorkerProcess(const Target& target, uint32_t from, uint32_t to, unsigned slot);
    void SaveFindings(TargetRun& run);
    std::string Table(double wallSeconds) const;

    const RunOptions& options_;
    std::wstring exe_;
    std::wstring workerLogs_;
    // A deque keeps the TargetRun addresses stored in ranges_ valid as more runs are added.
    std::deque<TargetRun> runs_;
    std::vector<Range> ranges_;
    std::atomic<size_t> nextRange_{0};
    std::atomic<bool> slotFailed_{false};
    std::mutex spawnLock_;  // one CreateProcess at a time: see RunWorkerProcess
};

int Supervisor::Run() {
    wchar_t exe[MAX_PATH] = {};
    // A failure to find its own path gives exit code 2, apart from the 1 that findings give.
    if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) return 2;
    exe_ = exe;
    CreateDirectoryW(options_.out.c_str(), nullptr);
    workerLogs_ = options_.out + L"\\workers";
    CreateDirectoryW(workerLogs_.c_str(), nullptr);
    const unsigned jobs = std::max(1u, options_.jobs);

    for (const Target* target : options_.targets) {
        TargetRun& run = runs_.emplace_back();
        run.target = target;
        run.count = options_.count.value_or(target->count);
        const std::wstring folder = options_.out + L"\\" + StringToWide(std::string(target->name), CP_UTF8);
        CreateDirectoryW(folder.c_str(), nullptr);
        // Saved inputs of an earlier run are removed, so the folder holds only this run's.
        ClearSavedInputs(folder);
        // Two ranges per slot and target: a worker start costs Wine a good
        // part of a second, and ranges of one target spread over the slots.
        const uint32_t per = std::max<uint32_t>(std::min<uint32_t>(run.count, 50), (run.count + 2 * jobs - 1) / (2 * jobs));
        for (uint32_t from = 0; from < run.count; from += per) {
            ranges_.push_back({&run, from, std::min(run.count, from + per)});
        }
    }

    const ULONGLONG started = GetTickCount64();
    std::vector<std::thread> slots;
    for (unsigned slot = 0; slot < jobs; ++slot) slots.emplace_back([this, slot] { Slot(slot); });
    for (std::thread& slot : slots) slot.join();
    const double wall = double(GetTickCount64() - started) / 1000.0;
    // The logs are removed only after every slot has joined. LogTail has already copied what each
    // finding needed.
    RemoveFolder(workerLogs_);

    // The run succeeds only with no failed slot, no target error and no finding of any kind.
    bool clean = !slotFailed_;
    for (TargetRun& run : runs_) {
        SaveFindings(run);
        clean = clean && run.error.empty() &&
                std::all_of(run.findings.begin(), run.findings.end(), [](const Finding& f) { return f.count == 0; });
    }
    const std::string table = Table(wall);
    std::fputs(table.c_str(), stdout);
    std::fflush(stdout);
    if (!WriteFileBytes(options_.out + L"\\summary.txt", table)) std::fputs("summary.txt could not be written\n", stderr);
    return clean ? 0 : 1;
}

void Supervisor::Slot(unsigned slot) {
    // A slot is a thread entry: nothing may leave it. What fails here (memory
    // for the supervisor's own strings) ends the slot and fails the run.
    try {
        // Each fetch-and-increment hands one range index to exactly one slot. A slot stops at the
        // first index past the end.
        for (size_t i = nextRange_++; i < ranges_.size(); i = nextRange_++) RunRange(ranges_[i], slot);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "worker slot %u stopped: %s\n", slot, e.what());
        slotFailed_ = true;
    }
}

void Supervisor::RunRange(const Range& range, unsigned slot) {
    TargetRun& run = *range.run;
    uint32_t next = range.from;
    while (next < range.to) {
        {
            std::lock_guard guard(run.lock);
            // Once a target's setup has failed, its remaining ranges are skipped.
            if (!run.error.empty()) return;
        }
        // The worker runs outside the lock, so slots working on one target run in parallel.
        WorkerEnd end = RunWorkerProcess(*run.target, next, range.to, slot);
        std::lock_guard guard(run.lock);
        run.workerSeconds += end.seconds;
        run.findings[kEscaped].Add(end.escaped);
        run.findings[kCheck].Add(end.checks);
        run.findings[kSlow].AddSlow(end.slow);
        switch (end.how) {
        case WorkerEnd::Finished:
            run.inputs += range.to - next;
            next = range.to;
            break;
        case WorkerEnd::Crashed:
        case WorkerEnd::Hung: {
            // Inputs grown into different shapes fail differently, even
            // where what the worker left says the same.
            const std::string made = run.Made(end.index, options_.seed);
            // The inputs through the failing one are counted, and work resumes after it. For range
            // 100 to 200 with a crash at 137, 38 inputs are counted and `next` becomes 138.
            run.inputs += end.index - next + 1;
            run.findings[end.how == WorkerEnd::Crashed ? kCrash : kHang].Add(end.index, end.key + made,
                                                                             end.note + "\nmade as: " + made);
            next = end.index + 1;
            break;
        }
        case WorkerEnd::SetupFailed:
            run.error = end.note;
            return;
        }
    }
}

WorkerEnd Supervisor::RunWorkerProcess(const Target& target, uint32_t from, uint32_t to, unsigned slot) {
    WorkerEnd end;
    // The mapping is backed by the paging file and sized for one WorkerProgress. Its handle value
    // goes on the command line, and the worker inherits the handle.
    core::UniqueHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(WorkerProgress), nullptr));
    auto* progress = mapping ? static_cast<WorkerProgress*>(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0))
                             : nullptr;
    if (!progress) {
        end.how = WorkerEnd::SetupFailed;
        end.note = "no shared memory for the worker's progress";
        return end;
    }
    const std::unique_ptr<WorkerProgress, decltype(&UnmapViewOfFile)> view(progress, &UnmapViewOfFile);
    // `current` starts at `from`, so a worker that dies early names the first input of its range.
    progress->current = LONG(from);

    const std::wstring logPath = workerLogs_ + L"\\slot-" + std::to_wstring(slot) + L".log";
    core::UniqueFile log(CreateFileW(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::wstring command = L"\"" + exe_ + L"\" --worker " + StringToWide(std::string(target.name), CP_UTF8) + L" " +
                           std::to_wstring(from) + L" " + std::to_wstring(to) + L" " + std::to_wstring(options_.seed) +
                           L" " + std::to_wstring(reinterpret_cast<uintptr_t>(mapping.get()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = log ? log.get() : nullptr;
    startup.hStdError = startup.hStdOutput;
    PROCESS_INFORMATION info{};
    const ULONGLONG launched = GetTickCount64();
    {
        // Only this worker's handles may be inheritable while it starts, or
        // workers started at the same time would hold each other's.
        std::lock_guard guard(spawnLock_);
        // The handles are inheritable only around CreateProcessW, inside spawnLock_, and are reset
        // right after whether or not it succeeded.
        SetHandleInformation(mapping.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        if (log) SetHandleInformation(log.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        const BOOL created =
            CreateProcessW(exe_.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
        SetHandleInformation(mapping.get(), HANDLE_FLAG_INHERIT, 0);
        if (log) SetHandleInformation(log.get(), HANDLE_FLAG_INHERIT, 0);
        if (!created) {
            end.how = WorkerEnd::SetupFailed;
            end.note = "the worker could not be started (error " + std::to_string(GetLastError()) + ")";
            return end;
        }
    }
    const core::UniqueHandle process(info.hProcess);
    const core::UniqueHandle thread(info.hThread);
    // The supervisor's copy of the log handle is closed; the worker writes through its inherited
    // one.
    log.reset();

    constexpr ULONGLONG kStartLimit = 120000;
    LONG watched = -1;
    ULONGLONG since = launched;
    bool hung = false;
    // The loop polls every 100 ms. Until `started` is set, a worker gets 120 s to start. After
    // that, it hangs when `current` stays unchanged for longer than kHangMilliseconds.
    while (WaitForSingleObject(process.get(), 100) == WAIT_TIMEOUT) {
        const ULONGLONG now = GetTickCount64();
        if (!progress->started) {
            if (now - launched > kStartLimit) break;
            continue;
        }
        const LONG current = progress->current;
        if (current != watched) {
            watched = current;
            since = now;
        } else if (now - since > kHangMilliseconds) {
            hung = true;
            break;
        }
    }
    // A worker still running here (start timeout or hang) is killed, then awaited, so its exit
    // code and progress are final before they are read.
    if (WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    end.seconds = double(GetTickCount64() - launched) / 1000.0;
    end.escaped = progress->escaped;
    end.checks = progress->checks;
    end.slow = progress->slow;
    end.index = uint32_t(progress->current);
    // The worker's scratch folder is found by its process id and removed however the worker ended.
    RemoveFolder(ScratchFolderOf(info.dwProcessId));

    // The order decides: not started means setup failed, then hung, then finished with exit code
    // 0. Anything else, including a finished worker with a nonzero exit, is a crash.
    if (!progress->started) {
        end.how = WorkerEnd::SetupFailed;
        end.note = "the worker did not start its inputs: " + ExitText(code) + "\n" + LogTail(logPath);
    } else if (hung) {
        end.how = WorkerEnd::Hung;
        end.note = "no progress on this input for " + std::to_string(kHangMilliseconds / 1000) +
                   " s; the worker was ended";
    } else if (progress->finished && code == 0) {
        end.how = WorkerEnd::Finished;
    } else {
        end.how = WorkerEnd::Crashed;
        end.note = ExitText(code) + (progress->finished ? ", after the last input of its range" : "") + "\n" +
                   LogTail(logPath);
    }
    end.key = WithoutPlaces(end.note);
    return end;
}

void Supervisor::SaveFindings(TargetRun& run) {
    const std::wstring folder = options_.out + L"\\" + StringToWide(std::string(run.target->name), CP_UTF8);
    for (size_t kind = 0; kind < kKinds; ++kind) {
        for (Finding::Sample& sample : run.findings[kind].samples) {
            // Seeds are loaded here if Made never did. When none can be loaded, nothing is saved
            // for this target.
            if (run.seeds.empty()) run.seeds = LoadSeeds(*run.target);
            if (run.seeds.empty()) return;
            // Files are named after the sample's first index, for example crash-1234.bin and
            // crash-1234.txt.
            const std::wstring stem = folder + L"\\" + SavedName(kind, sample.first);
            std::string made;
            const std::string input = MakeInput(*run.target, run.seeds, options_.seed, sample.first, &made);
            // Crashes, hangs and slow inputs say it already.
            if (kind == kEscaped || kind == kCheck) sample.what += "\nmade as: " + made;
            if (!WriteFileBytes(stem + L".bin", input) || !WriteFileBytes(stem + L".txt", sample.what + "\n")) {
                std::fprintf(stderr, "%s: the failing input could not be saved\n", WideToString(stem, CP_UTF8).c_str());
            }
        }
    }
}

std::string Supervisor::Table(double wallSeconds) const {
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "%-15s %8s %8s %6s %6s %8s %7s %9s\n", "target", "inputs", "crashes", "hangs",
                  "slow", "escaped", "checks", "worker s");
    text += line;
    for (const TargetRun& run : runs_) {
        const auto& f = run.findings;
        // The name is printed with an explicit length, because a string_view need not end in a
        // zero.
        std::snprintf(line, sizeof line, "%-15.*s %8u %8u %6u %6u %8u %7u %9.1f\n", int(run.target->name.size()),
                      run.target->name.data(), run.inputs, f[kCrash].count, f[kHang].count, f[kSlow].count,
                      f[kEscaped].count, f[kCheck].count, run.workerSeconds);
        text += line;
    }
    std::snprintf(line, sizeof line, "\nseed %llu, %u workers at once, %.0f s in all; an input may take %.0f s\n",
                  static_cast<unsigned long long>(options_.seed), std::max(1u, options_.jobs), wallSeconds,
                  kSlowMilliseconds / 1000.0);
    text += line;
    const std::string out = WideToString(options_.out, CP_UTF8);
    for (const TargetRun& run : runs_) {
        const std::string name(run.target->name);
        // After the table come the targets that could not run, then each sample with its count,
        // the path of its saved input and its indented text.
        if (!run.error.empty()) text += "\n" + name + " did not run: " + run.error + "\n";
        for (size_t kind = 0; kind < kKinds; ++kind) {
            for (const Finding::Sample& sample : run.findings[kind].samples) {
                text += "\n" + name + ": " + std::to_string(sample.count) + " x " + kKindNames[kind] + ", first " +
                        out + "\\" + name + "\\" + WideToString(SavedName(kind, sample.first), CP_UTF8) + ".bin\n" +
                        Indented(sample.what) + "\n";
            }
        }
    }
    return text;
}

}  // namespace

int RunSupervisor(const RunOptions& options) { return Supervisor(options).Run(); }

}  // namespace fuzz
