// Points one module's import slots for a system function at another
// function while alive, so a test sees what the real library asks of the
// system (the replacement usually records and then calls the real one).
#pragma once

#include <vector>

namespace testing_support {

class ImportPatch {
public:
    // `module`: a loaded module's name (L"duikitu.dll"); `real`: the
    // function as GetProcAddress gives it.
    ImportPatch(const wchar_t* module, void* real, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    // False when the module does not import the function.
    bool Patched() const { return !slots_.empty(); }

private:
    std::vector<void**> slots_;  // changed, put back on destruction
    void* real_;
};

// A system function by module and name, as the import slots hold it.
void* SystemFunction(const wchar_t* module, const char* name);

}  // namespace testing_support
