// The referral activity's two values of the remote configuration: whether
// the activity runs (ActivityBind, 1 by default; 0 off) and the days of
// membership it gives per invited friend (ActivityBindDay, 7 by default).
// The configuration's thread writes them while the windows read them, so
// they are atomic. Until the configuration answers, the defaults stand.
#pragma once

#include <atomic>
#include <cstdint>

inline std::atomic<int32_t> ActivityBind{1};
inline std::atomic<int32_t> ActivityBindDay{7};
