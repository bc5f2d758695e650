// The program's settings: the user's switches from the settings dialog, two
// look switches installed beside the program, and the service values that
// the remote configuration delivers at start-up.
//
// Two INI files named Config.ini hold them, both in section "Setting": the
// user's copy in the user data folder (read and written) and the program
// folder's copy (only read, for EnableShadow and ShowDlgBorder). The program
// folder's copy also names the service hosts, in section "Hosts". There is
// one instance, `AppConfig`; every subsystem reads its fields directly.
//
// The service values and the two switches of the matting request are the
// exception: the remote configuration's thread (services/, StartRemoteConfig)
// and the settings dialog write them while the UI and the cut-out worker
// read them. The numbers are atomic; the two texts are assigned under
// serviceLock, and a reader on another thread than the UI's takes a copy
// (MattingUrl, FileSizeText).
#pragma once

#include "core/Handles.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The largest input file until the remote configuration says otherwise.
inline constexpr int64_t kDefaultFileSizeLimit = 20480LL * 1024;

class CAppConfig {
public:
    CAppConfig();
    CAppConfig(const CAppConfig&) = delete;
    CAppConfig& operator=(const CAppConfig&) = delete;

    // Sets both paths and reads every file-backed field; also takes the
    // matting address from the program file's [Hosts] "Matting" when set.
    // Needs AppFolder and UserDataFolder.
    void LoadSettings();

    // Store the value and write it under [Setting] of the user file.
    void SetHeightQualityJPG(int value);
    void SetTimestamp(int value);
    void SetAlpha(bool value);
    void SetSendAction(int value);

    // Writes "%d" of the value under section and key of `userConfigPath`.
    [[nodiscard]] bool WriteIntSetting(const wchar_t* section, const wchar_t* key, int value) const;

    // Saves the LCID of a language code as the user's and the OEM start
    // language.
    void SetLanguage(int languageCode);

    // Copies of the service texts, taken under serviceLock.
    [[nodiscard]] std::string MattingUrl() const;
    [[nodiscard]] std::wstring FileSizeText() const;

    // The remote configuration (defined in services/): starts the fetch on a
    // thread of its own unless one runs; the thread asks the service for its
    // values and writes them, all or none.
    void StartRemoteConfig();
    static DWORD WINAPI RemoteConfigThreadProc(LPVOID parameter) noexcept;
    void FetchRemoteConfig();

    bool loaded = true;
    std::wstring userConfigPath;
    std::wstring appConfigPath;
    int32_t sendAction = 1;        // upload the last crash dump and send the exit report
    int32_t timestamp = 1;         // give result files a time stamp when the name is taken
    // Written by the settings dialog while the cut-out worker reads them.
    std::atomic<int32_t> heightQualityJPG{0};  // ask the matting service for quality 100
    std::atomic<int32_t> alpha{1};             // the matting request's alpha-matting switch
    int32_t enableShadow = 1;      // program file only
    int32_t showDlgBorder = 0;     // program file only
    // Service values, written by the remote configuration.
    std::atomic<bool> open{true};
    std::atomic<int32_t> batchCount{50};
    std::atomic<int64_t> fileSize{kDefaultFileSizeLimit};  // bytes
    mutable std::mutex serviceLock;  // fileSizeText, mattingUrl, remoteConfigThread
    std::wstring fileSizeText;       // fileSize for people
    std::string mattingUrl;
    core::UniqueHandle remoteConfigThread;  // owned while the configuration thread runs
};

extern CAppConfig AppConfig;

// The referral activity's values from the remote configuration (defined in
// services/): whether binding a referrer is on (1) and its days (7).
extern std::atomic<int32_t> ActivityBind;
extern std::atomic<int32_t> ActivityBindDay;

// Whether the settings have been read (AppConfig.loaded).
[[nodiscard]] bool IsConfigLoaded();

// LCID saved for a language code (the inverse of the LCID table).
[[nodiscard]] int LcidFromLanguageCode(int languageCode);

// The value of `key` in section "Hosts" of the program folder's Config.ini,
// empty when there is none. Needs AppFolder.
std::wstring ReadHostSetting(const wchar_t* key);
