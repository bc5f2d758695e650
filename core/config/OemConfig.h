// What a distribution partner may change without rebuilding the program:
// the partner id sent with every request, branding texts and images, a few
// switches of the user interface, the update document's address and the
// start language, all read from "oem.ini" in the program folder. The one
// instance, `OemConfig`, also locates the packed skin archive among the
// executable's resources.
#pragma once

#include <cstdint>
#include <string>

class COemConfig {
public:
    COemConfig() = default;
    COemConfig(const COemConfig&) = delete;
    COemConfig& operator=(const COemConfig&) = delete;

    // Reads oem.ini; a key that is absent or empty leaves its field as it
    // was, except that an absent "Line" gives the registered default (see
    // SetOemLineDefault). Needs AppFolder.
    void Load();

    // Applies oem.ini [LANG] "LCID" to LanguageCode (0 keeps it); returns
    // the LCID read.
    int LoadLanguageCode();

    // Clears `openOfficial` here and in oem.ini.
    void ClearOpenOfficial();

    // Finds resource 202 of type "DATA" in the executable and points
    // `skinData` at it; true when it is there and not empty.
    [[nodiscard]] bool LoadSkinResource();

    wchar_t partnerId[16] = {};  // at most 15 characters
    std::wstring newVersion;
    std::wstring updateText;
    std::wstring titleLogo;
    std::wstring titleText;
    std::wstring aboutLogo;
    std::wstring productName;
    std::wstring shortName;
    std::wstring companyName;
    std::wstring officialSite;
    std::wstring dlgBgImage;
    std::wstring line;
    std::wstring tutorials;
    bool showOfficial = true;
    bool openOfficial = false;
    bool showPrivacy = true;
    bool showTool = true;
    const unsigned char* skinData = nullptr;  // not owned: the executable's resource, valid while it runs
    uint32_t skinSize = 0;
};

extern COemConfig OemConfig;

// Writes the LCID under oem.ini [LANG] "LCID", the language to start in.
void SaveOemLanguage(int lcid);

// The default of `line`, the tool page of the online services' address
// table. The services own that table, so they register this function when
// they fill it (InitServerUrls); until then "Line" has no default.
void SetOemLineDefault(std::wstring (*lineDefault)());
