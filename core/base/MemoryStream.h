// Memory streams for picture decoders and downloads. Wine's
// CreateStreamOnHGlobal stream copies from beyond its buffer when a decoder
// seeks past the end of damaged data and reads; these streams give no bytes
// there.
#pragma once

#include "core/base/Handles.h"

#include <objidl.h>

#include <cstddef>

// A stream holding a copy of `size` bytes (none when `bytes` is null), its
// position at the start. It grows when written; a read at or past its end
// gives 0 bytes. Null when memory runs out or the size does not fit a UINT.
[[nodiscard]] core::ComPtr<IStream> CreateMemoryStream(const void* bytes, size_t size);
