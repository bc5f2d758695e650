// CWaitCursor: shows the wait cursor while the object lives.
#pragma once

#include "duilib/UIDefs.h"

namespace DuiLib {

class DUILIB_API CWaitCursor {
public:
    CWaitCursor() noexcept;
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR previous_;  // shared system cursor, not owned
};

}  // namespace DuiLib
