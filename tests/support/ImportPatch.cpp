/*
 * Rewrites a loaded module's import address table so that each slot holding a given function
 * pointer holds a replacement instead, and writes the original back on destruction. The
 * constructor starts at the module base and follows the DOS and NT headers to the import
 * directory. It then walks each descriptor's FirstThunk array and records every slot it changes in
 * slots_. The destructor passes each recorded slot back through Write.
 */
#include "ImportPatch.h"

#include <windows.h>

namespace testing_support {
namespace {

// Makes the one pointer-sized slot writable, stores the value and restores the old protection. If
// unprotecting fails, the slot is left as it was and nothing is recorded as an error.
void Write(void** slot, void* value) {
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) return;
    *slot = value;
    VirtualProtect(slot, sizeof(void*), old, &old);
}

}  // namespace

ImportPatch::ImportPatch(const wchar_t* module, void* real, void* replacement) : real_(real) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(module));
    // An unloaded module or a null real leaves slots_ empty, so Patched() reports false and the
    // destructor has nothing to undo.
    if (!base || !real) return;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        // Thunks are walked until a zero entry ends the descriptor's list. Descriptors themselves
        // end at one whose Name is zero.
        for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk); thunk->u1.Function; ++thunk) {
            void** slot = reinterpret_cast<void**>(&thunk->u1.Function);
            // Only slots already bound to exactly this address change, so a module that imports
            // the function under a different resolved address is left alone.
            if (*slot != real) continue;
            Write(slot, replacement);
            slots_.push_back(slot);
        }
    }
}

ImportPatch::~ImportPatch() {
    for (void** slot : slots_) Write(slot, real_);
}

void* SystemFunction(const wchar_t* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name));
}

}  // namespace testing_support
