// snipvera_fuzz: feeds damaged inputs, made from the project's own valid
// files, to each parser of outside input, and reports crashes, hangs, slow
// inputs, escaped exceptions and failed checks per target. `make fuzz` runs
// it; the README says how. Usage:
//
//   snipvera_fuzz [--target NAME[,NAME...]] [--count N] [--seed N] [--jobs N] [--out FOLDER]
//   snipvera_fuzz --target NAME --input FILE    run one saved input here
//   snipvera_fuzz --list                        the targets and their counts
//
// The supervisor starts itself again as workers:
//   snipvera_fuzz --worker NAME FROM TO SEED PROGRESS-HANDLE
#include "fuzz/Seeds.h"
#include "fuzz/Supervisor.h"
#include "fuzz/Worker.h"

#include "core/base/TextConvert.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

namespace {

// Parses a whole decimal number. Empty text, or text with anything after the digits, gives
// nullopt.
std::optional<uint64_t> Number(const wchar_t* text) {
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(text, &end, 10);
    if (!*text || *end) return std::nullopt;
    return value;
}

int Usage(const char* problem) {
    std::fprintf(stderr,
                 "%s\nusage: snipvera_fuzz [--target NAME[,NAME...]] [--count N] [--seed N] [--jobs N] [--out FOLDER]\n"
                 "       snipvera_fuzz --target NAME --input FILE\n"
                 "       snipvera_fuzz --list\n",
                 problem);
    // Exit code 2 marks a usage error.
    return 2;
}

int Worker(int argc, wchar_t** argv) {
    // Seven arguments are expected: the program, --worker, the target name, the start and end of
    // the input range, the seed, and the numeric value of a handle to the file mapping shared with
    // the supervisor.
    if (argc != 7) return Usage("--worker takes NAME FROM TO SEED HANDLE");
    const fuzz::Target* target = fuzz::FindTarget(WideToString(argv[2], CP_UTF8));
    const auto from = Number(argv[3]);
    const auto to = Number(argv[4]);
    const auto seed = Number(argv[5]);
    const auto handle = Number(argv[6]);
    if (!target || !from || !to || !seed || !handle) return Usage("bad worker arguments");
    // The handle arrives as a decimal number and is turned back into a HANDLE. The worker then
    // writes its progress into the writable view of that mapping.
    HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(*handle));
    auto* progress = static_cast<fuzz::WorkerProgress*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!progress) return fuzz::kWorkerSetupFailed;
    return fuzz::RunWorker(*target, uint32_t(*from), uint32_t(*to), *seed, progress);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Worker mode is recognised only as the first argument.
    if (argc > 1 && std::wcscmp(argv[1], L"--worker") == 0) return Worker(argc, argv);

    fuzz::RunOptions options;
    options.out = fuzz::BuildPath(L"fuzz");
    std::wstring input;
    for (int i = 1; i < argc; ++i) {
        const std::wstring option = argv[i];
        // --list prints each target's name, count and description and exits at once, so options
        // given before it are ignored.
        if (option == L"--list") {
            for (const fuzz::Target* target : fuzz::AllTargets()) {
                std::printf("%-14.*s %7u  %.*s\n", int(target->name.size()), target->name.data(), target->count,
                            int(target->about.size()), target->about.data());
            }
            return 0;
        }
        // Every other option takes the next argument as its value and skips past it.
        if (i + 1 >= argc) return Usage("an option lacks its value");
        const wchar_t* value = argv[++i];
        if (option == L"--target") {
            std::string names = WideToString(value, CP_UTF8);
            // Splits the value on commas. Because the loop runs while at <= size, the empty piece
            // after a trailing comma is looked up as well, and any name FindTarget does not know
            // stops with a usage error.
            for (size_t at = 0; at <= names.size();) {
                size_t end = names.find(',', at);
                if (end == std::string::npos) end = names.size();
                const fuzz::Target* target = fuzz::FindTarget(names.substr(at, end - at));
                if (!target) return Usage(("no target \"" + names.substr(at, end - at) + "\" (see --list)").c_str());
                options.targets.push_back(target);
                at = end + 1;
            }
        } else if (option == L"--count" || option == L"--seed" || option == L"--jobs") {
            const auto number = Number(value);
            // --count and --jobs must lie between 1 and 100,000,000; --seed takes any number that
            // Number accepts.
            if (!number || (option != L"--seed" && (*number == 0 || *number > 100000000))) {
                return Usage("--count, --seed and --jobs take a number");
            }
            if (option == L"--count") options.count = uint32_t(*number);
            else if (option == L"--seed") options.seed = *number;
            else options.jobs = unsigned(*number);
        } else if (option == L"--out") {
            options.out = value;
        } else if (option == L"--input") {
            input = value;
        } else {
            return Usage("unknown option");
        }
    }
    // A saved input runs in this process against exactly one target, and the scratch folder is
    // removed afterwards.
    if (!input.empty()) {
        if (options.targets.size() != 1) return Usage("--input needs exactly one --target");
        const int result = fuzz::RunOneInput(*options.targets.front(), input);
        fuzz::RemoveFolder(fuzz::ScratchFolder());
        return result;
    }
    if (options.targets.empty()) options.targets.assign(fuzz::AllTargets().begin(), fuzz::AllTargets().end());
    // --jobs never sets 0, so a zero here is the options' starting value. It becomes the processor
    // count, with a minimum of 1.
    if (options.jobs == 0) {
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        options.jobs = std::max<unsigned>(1, system.dwNumberOfProcessors);
    }
    return fuzz::RunSupervisor(options);
}
