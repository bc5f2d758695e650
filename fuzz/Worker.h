// The worker: runs the inputs [from, to) of one target in this process and
// reports through the shared progress block, or runs one saved input.
#pragma once

#include "fuzz/Progress.h"
#include "fuzz/Target.h"

#include <cstdint>
#include <string>

namespace fuzz {

// The target's seeds, or an empty list with a line on stderr.
std::vector<Seed> LoadSeeds(const Target& target);

// Input `index` of a run: the same bytes in every process. `made` says how:
// "seed 3", "seed 3 damaged", or the shape the target grew.
std::string MakeInput(const Target& target, const std::vector<Seed>& seeds, uint64_t runSeed, uint32_t index,
                      std::string* made = nullptr);

// Exit code for the process: 0 when the range ran (failures it caught are in
// `progress`), kWorkerSetupFailed when the target could not start.
int RunWorker(const Target& target, uint32_t from, uint32_t to, uint64_t runSeed, WorkerProgress* progress);

// Runs the file's bytes once and prints what happened and how long it took;
// 0 when nothing failed and it took no longer than kSlowMilliseconds.
int RunOneInput(const Target& target, const std::wstring& path);

}  // namespace fuzz
