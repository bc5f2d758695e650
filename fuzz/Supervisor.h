// The supervisor: splits each target's inputs into ranges, runs every range
// in worker processes (several at once), sees crashes and hangs, saves the
// first failing input of each kind (slow ones too) and prints the table.
#pragma once

#include "fuzz/Target.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

struct RunOptions {
    std::vector<const Target*> targets;
    std::optional<uint32_t> count;  // replaces every target's own count
    uint64_t seed = 1;
    unsigned jobs = 0;  // workers at once; 0: one per processor
    std::wstring out;   // <out>\<target>\<kind>-<index>.bin and summary.txt
};

// 0 when no target had a crash, hang, slow input, escaped exception or
// failed check.
int RunSupervisor(const RunOptions& options);

}  // namespace fuzz
