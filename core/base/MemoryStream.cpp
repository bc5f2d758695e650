/*
 * Wraps SHCreateMemStream, treating a null source as empty and refusing sizes beyond a UINT.
 */
#include "core/base/MemoryStream.h"

#include <shlwapi.h>

#include <climits>

core::ComPtr<IStream> CreateMemoryStream(const void* bytes, size_t size) {
    if (!bytes) size = 0;
    if (size > UINT_MAX) return {};
    return core::ComPtr<IStream>(SHCreateMemStream(static_cast<const BYTE*>(bytes), static_cast<UINT>(size)));
}
