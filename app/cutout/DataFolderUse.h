// The program's use of the "data" folder of the user data folder, where the
// cut-out worker writes its results. Every program that has written there
// holds the folder open, shared, until its worker stops, so that no program
// purges the whole folder while another still works with its results there:
// a second start while the first one is still ending, or a program on
// another desktop, which the single-instance check does not see.
#pragma once

#include "core/base/Handles.h"

#include <string>

class CDataFolderUse {
public:
    // Holds `folder` (which exists) from now on; a second call keeps the
    // first hold.
    void Hold(const std::wstring& folder) noexcept;
    void Release() noexcept { use_.reset(); }

    // Whether a program other than the caller holds `folder`; a caller that
    // holds it must release it first. False when the folder is missing.
    [[nodiscard]] static bool HeldByOthers(const std::wstring& folder) noexcept;

private:
    core::UniqueFile use_;
};
