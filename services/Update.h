// The update engine: one process-wide object. It knows the program's own
// version, read once from the executable's version resource.
#pragma once

#include <string>

class CUpdate {
public:
    // "major.minor.build.revision" of the running program.
    const std::wstring& GetVersion();

private:
    std::wstring cachedVersion;
};

extern CUpdate g_Update;
