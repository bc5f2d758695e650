// The program's use of the "data" folder of the user data folder, where the
// cut-out worker writes its results. Every program shares that folder: a
// second start while the first one is still ending, or a program on another
// desktop, which the single-instance check does not see. Each worker holds
// the folder's use from its first batch until it stops, and the whole folder
// is purged (what an earlier run left) only while nobody holds it.
//
// The use is a byte-range lock on a file beside the folder ("data.lock"): a
// hold is a shared lock, which nothing but a running purge can keep waiting;
// a purge takes the lock exclusively without waiting and keeps it until the
// purge has ended, so no hold, and no result written under one, can slip in
// between the question and the deletion.
#pragma once

#include "core/base/Handles.h"

#include <functional>
#include <string>

class CDataFolderUse {
public:
    // Holds the use of `folder` from now on; waits while a purge runs. False
    // when the lock file cannot be opened or locked; a second call keeps the
    // first hold.
    [[nodiscard]] bool Hold(const std::wstring& folder);
    [[nodiscard]] bool Held() const noexcept { return static_cast<bool>(use_); }
    void Release() noexcept { use_.reset(); }

    // Runs `purge` when no hold on `folder` is open, this object's own
    // included, keeping every hold waiting until it returns. False, and
    // nothing run, while some program holds the folder or when the lock file
    // cannot be opened.
    static bool PurgeUnlessHeld(const std::wstring& folder, const std::function<void()>& purge) noexcept;

private:
    core::UniqueFile use_;  // the lock file, locked shared while held
};
