/*
 * Copies a wide string into movable global memory and hands that memory to the clipboard.
 */
#include "app/ui/Clipboard.h"

#include "core/Handles.h"

#include <cstring>

bool CopyTextToClipboard(HWND owner, const std::wstring& text) {
    // The size counts the terminating NUL: "ab" takes (2 + 1) * 2 = 6 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    core::UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
    if (!memory) return false;
    {
        // The lock is released before SetClipboardData takes the memory.
        const core::GlobalLocked locked(memory.get());
        if (!locked) return false;
        std::memcpy(locked.get(), text.c_str(), bytes);
    }
    core::OpenedClipboard clipboard(owner);
    // On any failure here `memory` still owns the block.
    if (!clipboard || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory.get())) return false;
    (void)memory.release();  // the clipboard's now
    return clipboard.Close();
}
