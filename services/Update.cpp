#include "services/Update.h"

#include "core/AppContext.h"

CUpdate g_Update;

const std::wstring& CUpdate::GetVersion() {
    if (cachedVersion.empty()) cachedVersion = GetFileVersionText();
    return cachedVersion;
}
