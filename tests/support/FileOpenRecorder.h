// Records the paths one module of the process asks the system to open or
// to describe (CreateFileW, GetFileAttributesW, GetFileAttributesExW)
// while alive; the real functions still answer. One recorder at a time.
#pragma once

#include "ImportPatch.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class FileOpenRecorder {
public:
    // `module`: a loaded module's name, such as L"duikitu.dll".
    explicit FileOpenRecorder(const wchar_t* module);
    ~FileOpenRecorder();
    FileOpenRecorder(const FileOpenRecorder&) = delete;
    FileOpenRecorder& operator=(const FileOpenRecorder&) = delete;

    // False when the module imports none of the functions.
    bool Hooked() const;
    // True when a path containing `part` (ignoring case) was asked for.
    bool Saw(const std::wstring& part) const;

private:
    std::vector<std::unique_ptr<ImportPatch>> patches_;
};

}  // namespace testing_support
