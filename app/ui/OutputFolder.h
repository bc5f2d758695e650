// Where saved pictures go and what they are called, and the question after
// a save that offers to open the output folder. Shared by the saves of the
// canvas, of one batch row and of the whole batch.
#pragma once

#include "core/base/Utilities.h"

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>

// The names of the PNG files one save writes into one folder: the whole
// batch's, or one picture's. A picture is named "<folder>\<base>.png", base
// being the source file's name without its extension; whatever the
// source's kind, the content written is PNG, and so is the name. When that
// name is taken, it gets the microsecond clock:
// "<folder>\<base>_<microseconds>.png". A name is taken when this save has
// written it (so that no picture of the save replaces another), or when a
// file of an earlier save has it and `stampWhenTaken` is set; without that
// setting an earlier file is overwritten. A stamped name is one no file and
// no file of this save has: the clock may repeat within a microsecond.
class PngTargetNames {
public:
    // The microsecond clock: GetTimeMicros unless a test stands in.
    using Clock = uint64_t (*)();

    PngTargetNames(std::wstring folder, bool stampWhenTaken, Clock clock = &GetTimeMicros);

    // The file for the picture of `sourcePath`.
    [[nodiscard]] std::wstring For(const std::wstring& sourcePath) const;
    // The save wrote `target`, a name For gave.
    void Written(const std::wstring& target);

private:
    [[nodiscard]] bool WrittenBefore(const std::wstring& target) const;

    std::wstring folder_;
    bool stampWhenTaken_;
    Clock clock_;
    std::set<std::wstring> written_;  // the names written, in capitals (names differing in case are one file)
};

// The file one picture saved on its own goes to: PngTargetNames' name.
[[nodiscard]] std::wstring PngTargetPath(const std::wstring& folder, const std::wstring& sourcePath,
                                         bool stampWhenTaken);

// Shows `text` in a box over `owner`, with the icon of `type`
// (MB_ICONINFORMATION, or MB_ICONERROR when something failed). With a
// folder, the box offers "Open folder" beside "Close", and Explorer opens
// the folder when the user takes it (or when the box cannot be shown at
// all); without one it only tells.
void AskOpenOutputFolder(HWND owner, const std::wstring& text, const std::wstring& folder,
                         uint32_t type = MB_ICONINFORMATION);
