// Reading the seeds: files of the checkout (fuzz/seeds, skin, language) and
// of the build folder (the packed skin archive, the written language files),
// and the worker's scratch folder for parsers that read files.
#pragma once

#include "fuzz/Mutator.h"

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Windows paths of the checkout and of the build folder, from CMake.
std::wstring SourcePath(std::wstring_view relative);
std::wstring BuildPath(std::wstring_view relative);

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);
// Replaces the file; false when it cannot be written.
[[nodiscard]] bool WriteFileBytes(const std::wstring& path, std::string_view bytes);

// Paths of the folder's files matching `pattern`, sorted, so that seeds come
// in the same order on every run; with `recurse` also those of subfolders.
std::vector<std::wstring> FilesIn(const std::wstring& folder, const wchar_t* pattern, bool recurse = false);

// The files' bytes as seeds, with the fields `finder` sees (null: none).
// Files that cannot be read or are empty are left out.
using FieldFinder = std::vector<Field> (*)(std::string_view);
std::vector<Seed> SeedsFromFiles(const std::vector<std::wstring>& paths, FieldFinder finder);
// Each non-empty line of the file as a seed.
std::vector<Seed> SeedsFromLines(const std::wstring& path, FieldFinder finder);
Seed MakeSeed(std::string bytes, FieldFinder finder);

// A folder of the process under the temporary folder, for files a parser
// reads. A worker makes its own on first use; the supervisor removes it with
// its files when the worker has ended, however it ended.
std::wstring ScratchFolderOf(unsigned long processId);
const std::wstring& ScratchFolder();
void RemoveFolder(const std::wstring& folder);

}  // namespace fuzz
