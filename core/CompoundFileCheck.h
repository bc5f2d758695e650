// A structural check of compound files (the container of the language files)
// before the system's structured storage opens them. Wine's implementation
// follows sector chains and directory links as it finds them, so one entry
// whose sibling leads into a loop makes it spin for ever, and it sizes its
// tables from the header's counts, so a count that wraps that size makes it
// write past a table and end the process. The check compares those counts
// with what the file holds and walks every structure that opening the file
// and its streams reaches, each link at most once: the header, the sector
// table and its extension, the directory's sector chain, the tree of entries
// from the root, the mini sector table and every stream's chain.
#pragma once

#include <cstddef>

// True when the header is sound (signature, version 3 with 512-byte or
// version 4 with 4096-byte sectors, 64-byte mini sectors, a 4096-byte mini
// stream cutoff) and its counts are those the file holds (the sector table's
// sectors, distinct and marked as table sectors in the table itself; exactly
// the extension sectors the table needs, marked likewise, with no extension
// start when there are none; the mini table's sectors), every chain lies in
// the file's whole sectors, ends properly and visits no sector twice, every
// sibling and child id of the tree is in range, no entry is reached twice,
// and every stream's chain covers its size.
[[nodiscard]] bool IsSoundCompoundFile(const void* bytes, size_t size) noexcept;

// The same for a file; false when it cannot be read or is larger than
// kMaxCheckedCompoundFileBytes.
inline constexpr size_t kMaxCheckedCompoundFileBytes = 16 * 1024 * 1024;
[[nodiscard]] bool IsSoundCompoundFile(const wchar_t* path) noexcept;
