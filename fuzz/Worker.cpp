/*
 * Runs a target's inputs inside this process and reports through a WorkerProgress block. Prepare
 * installs the crash filter and error mode, points logging at the scratch folder, loads the seeds
 * and runs the target's own prepare step; it must succeed before any input runs. MakeInput derives
 * each input only from the run seed, the target name and the index, so ranges of indexes can be
 * split between processes. RunGuarded turns each run into an outcome, and Record files its text
 * into one of the block's failure tables, completing each new entry before raising the count.
 * RunOneInput takes the same path for one file and prints the result instead.
 */
#include "fuzz/Worker.h"

#include "fuzz/Seeds.h"

#include "core/base/Log.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>

namespace fuzz {
namespace {

// A fault ends the worker at once with its code: Wine's debugger would
// otherwise spend seconds on a backtrace for every crash. The first line
// names the module, which tells crashes apart; the second the place in it.
LONG WINAPI EndAtOnce(EXCEPTION_POINTERS* info) {
    // Either pointer may be null; then the code is 0 and the address is null.
    const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
    const void* address = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionAddress : nullptr;
    HMODULE module = nullptr;
    char path[MAX_PATH] = "?";
    // FROM_ADDRESS finds the module that holds the faulting address, and UNCHANGED_REFCOUNT leaves
    // nothing to release. When no module holds it, the name stays "?" and module stays null, so
    // the printed offset is the address itself.
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char*>(address), &module)) {
        GetModuleFileNameA(module, path, MAX_PATH);
    }
    const char* name = std::strrchr(path, '\\') ? std::strrchr(path, '\\') + 1 : path;
    char line[MAX_PATH + 128];
    const int length = std::snprintf(line, sizeof line, "unhandled exception 0x%08lX in %s\n  at %s+0x%lX\n", code, name,
                                     name, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address) -
                                                                      reinterpret_cast<uintptr_t>(module)));
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, length > 0 ? DWORD(length) : 0, &written, nullptr);
    // The exit code is the exception code, so the parent learns which fault ended the worker.
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

// __cxa_demangle returns a malloc'd buffer, which the unique_ptr frees. On any nonzero status the
// mangled name is returned as it is.
std::string TypeName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                           &std::free);
    return status == 0 && name ? name.get() : type.name();
}

enum class Outcome { Ok, Escaped, CheckFailed };

// Runs one input; what went wrong goes to `what`.
Outcome RunGuarded(const Target& target, std::string_view input, std::string& what) {
    // CheckFailure is caught first, so a failed check is never reported as an escape. Other
    // standard exceptions get their type and message, as in "std::out_of_range: ...", and
    // non-standard ones get at least their type. On Ok, `what` keeps whatever it held before.
    try {
        target.run(input);
        return Outcome::Ok;
    } catch (const CheckFailure& failure) {
        what = failure.what;
        return Outcome::CheckFailed;
    } catch (const std::exception& e) {
        what = TypeName(typeid(e)) + ": " + e.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        what = type ? TypeName(*type) : "an unknown exception";
    }
    return Outcome::Escaped;
}

// Texts are cut to the fixed buffer less its terminator. Once the table is full, the last slot
// counts every text that matches no earlier slot: with kinds equal to kDistinctFailures, the loop
// reaches i = kDistinctFailures - 1 and adds to that slot.
void Record(CaughtFailures& failures, uint32_t index, const std::string& what, ULONGLONG milliseconds = 0) {
    const std::string text = what.substr(0, sizeof failures.distinct[0].what - 1);
    for (LONG i = 0; i < failures.kinds; ++i) {
        if (text == failures.distinct[i].what || i == kDistinctFailures - 1) {
            ++failures.distinct[i].count;
            return;
        }
    }
    // Inputs run in ascending order, so the first recorded is the lowest.
    CaughtFailure& entry = failures.distinct[failures.kinds];
    std::memcpy(entry.what, text.c_str(), text.size() + 1);
    entry.first = LONG(index);
    entry.milliseconds = LONG(milliseconds);
    entry.count = 1;
    // The entry is complete in memory before kinds grows, so a reader that sees the new count sees
    // a whole entry.
    MemoryBarrier();
    ++failures.kinds;
}

bool Prepare(const Target& target, std::vector<Seed>& seeds) {
    // These flags stop system error boxes from appearing and stalling the worker.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndAtOnce);
    // Parsers that log write beside their scratch files, not to the log of
    // an installed program.
    SetLogFilePath((ScratchFolder() + L"\\fuzz.log").c_str());
    seeds = LoadSeeds(target);
    // LoadSeeds has already printed the reason.
    if (seeds.empty()) return false;
    if (target.prepare && !target.prepare()) {
        std::fprintf(stderr, "%.*s: the target could not be prepared\n", int(target.name.size()), target.name.data());
        return false;
    }
    return true;
}

}  // namespace

std::vector<Seed> LoadSeeds(const Target& target) {
    std::vector<Seed> seeds = target.seeds();
    if (seeds.empty()) {
        std::fprintf(stderr, "%.*s: no seeds (is the build complete?)\n", int(target.name.size()), target.name.data());
    }
    return seeds;
}

std::string MakeInput(const Target& target, const std::vector<Seed>& seeds, uint64_t runSeed, uint32_t index,
                      std::string* made) {
    // The first inputs are the seeds as they are: the target must take its
    // own valid inputs before damaged ones mean anything.
    if (index < seeds.size()) {
        if (made) *made = "seed " + std::to_string(index);
        return seeds[index].bytes;
    }
    // With five seeds, index 5 is the first input made this way.
    Random random(InputSeed(runSeed, target.name, index));
    // A grown input is cut to kMaxInputBytes; a mutated one is returned as Mutate made it.
    if (target.grow && random.OneIn(target.growOneIn)) {
        std::string_view shape;
        std::string input = target.grow(random, seeds, shape);
        if (input.size() > kMaxInputBytes) input.resize(kMaxInputBytes);
        if (made) *made = shape;
        return input;
    }
    size_t from = 0;
    std::string input = Mutate(random, seeds, from);
    if (made) *made = "seed " + std::to_string(from) + " damaged";
    return input;
}

int RunWorker(const Target& target, uint32_t from, uint32_t to, uint64_t runSeed, WorkerProgress* progress) {
    std::vector<Seed> seeds;
    if (!Prepare(target, seeds)) return kWorkerSetupFailed;
    // Set only after setup succeeded, so a reader can tell a failed setup from a worker that
    // began.
    InterlockedExchange(&progress->started, 1);
    std::string what;
    std::string made;
    for (uint32_t index = from; index < to; ++index) {
        // Written before the input is made, so if the process dies, the block names the index that
        // killed it.
        InterlockedExchange(&progress->current, LONG(index));
        const std::string input = MakeInput(target, seeds, runSeed, index, &made);
        const ULONGLONG started = GetTickCount64();
        const Outcome outcome = RunGuarded(target, input, what);
        // Only the run is timed, not the making of the input.
        const ULONGLONG took = GetTickCount64() - started;
        switch (outcome) {
        case Outcome::Ok: break;
        case Outcome::Escaped: Record(progress->escaped, index, what); break;
        case Outcome::CheckFailed: Record(progress->checks, index, what); break;
        }
        // Slowness is judged apart from the outcome, so one input can be both a failure and slow.
        // It is recorded with how the input was made rather than with a failure text.
        if (took > kSlowMilliseconds) Record(progress->slow, index, made, took);
    }
    InterlockedExchange(&progress->finished, 1);
    return 0;
}

int RunOneInput(const Target& target, const std::wstring& path) {
    const std::string input = ReadFileBytes(path);
    std::vector<Seed> seeds;
    // Prepare still loads the seeds, so a target without seeds fails here as well.
    if (!Prepare(target, seeds)) return kWorkerSetupFailed;
    std::string what;
    const ULONGLONG started = GetTickCount64();
    const Outcome outcome = RunGuarded(target, input, what);
    const double seconds = double(GetTickCount64() - started) / 1000.0;
    const bool slow = seconds * 1000.0 > kSlowMilliseconds;
    switch (outcome) {
    case Outcome::Ok: std::printf("%u bytes: no failure", unsigned(input.size())); break;
    case Outcome::Escaped: std::printf("escaped exception: %s", what.c_str()); break;
    case Outcome::CheckFailed: std::printf("check failed: %s", what.c_str()); break;
    }
    std::printf(", %.2f s%s\n", seconds, slow ? ": slow, over the budget per input" : "");
    // The exit code is 1 for any failure and for a run over kSlowMilliseconds.
    return outcome == Outcome::Ok && !slow ? 0 : 1;
}

}  // namespace fuzz
