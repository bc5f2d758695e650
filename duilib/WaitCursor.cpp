/*
 * Shows the system wait cursor while an object lives, then restores the previous cursor.
 */
#include "duilib/WaitCursor.h"

namespace DuiLib {

CWaitCursor::CWaitCursor() noexcept : previous_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor() { ::SetCursor(previous_); }

}  // namespace DuiLib
