// The twelve language files that the build writes beside the executables,
// read through the program's own reader.
#include "core/base/Base64.h"
#include "core/config/AppContext.h"
#include "core/config/LangFile.h"
#include "core/config/LangFormat.h"
#include "core/config/MessageKeys.h"
#include "core/config/SizeText.h"

#include "TestSupport.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The twelve codes the language tests loop over. Each is stored in turn into the global
// LanguageCode, and GetLanguageFilePath then names the file for that code, so a language added to
// the build is only checked once its code is listed here. Zero is one of the codes.
constexpr int32_t kLanguageCodes[] = {936, 950, 932, 1361, 864, 863, 860, 866, 1057, 1141, 1145, 0};

// The built files sit in "language" beside the test executable, as they do
// beside Snipvera.exe.
void UseBuiltLanguageFolder() {
    // Writes the full path of the running test executable into the shared AppFolder buffer, then
    // strips the file name so only its folder is left. Every test in this file calls this before
    // setting LanguageCode, so the reader looks beside the test executable.
    GetModuleFileNameW(nullptr, AppFolder, MAX_PATH);
    PathRemoveFileSpecW(AppFolder);
}

// Pairs a key name with the section it must be found in. The name is held by pointer to the
// program's own Base64 key constants, so this table follows any change to them.
struct KeyName {
    const std::string* base64;
    const wchar_t* section;
};

// Keys the program looks up by their Base64-encoded names; they are decoded here only to print a
// failure. MsgKeySnipvraFailed is listed in both Message and UI, and each pair is checked on its
// own.
const KeyName kMessageKeys[] = {
    {&MsgKeyApiClose, L"Message"},
    {&MsgKeyApiKey, L"UI"},
    {&MsgKeyAuthorizationFailed, L"Message"},
    {&MsgKeyBatchSaveFileResult, L"Message"},
    {&MsgKeyBatchSaveNoCutout, L"Message"},
    {&MsgKeyBatchSaveNotWritten, L"Message"},
    {&MsgKeyOvxApiKey, L"UI"},
    {&MsgKeyCopyClipboard, L"Message"},
    {&MsgKeySnipvraFailed, L"Message"},
    {&MsgKeySnipvraFailed, L"UI"},
    {&MsgKeyDownloadErr, L"Message"},
    {&MsgKeyErrNetworkLost, L"Message"},
    {&MsgKeyErrVerifySend, L"Message"},
    {&MsgKeyErrWhenRunUpdateInstallFile, L"Message"},
    {&MsgKeyHasUpdate, L"Message"},
    {&MsgKeyInvalidMobile, L"Message"},
    {&MsgKeyInvalidVerifyCode, L"Message"},
    {&MsgKeyLimitBigSize, L"Message"},
    {&MsgKeyMaxAddLimit, L"Message"},
    {&MsgKeyNoVersion, L"Message"},
    {&MsgKeyNotUpdate, L"Message"},
    {&MsgKeyOpenPictureFailed, L"Message"},
    {&MsgKeyRCodeIsEmpty, L"Message"},
    {&MsgKeyRepeatBindSuccess, L"Message"},
    {&MsgKeySMSKey, L"UI"},
    {&MsgKeySaveFileFailed, L"Message"},
    {&MsgKeySaveFileSuccess, L"Message"},
    {&MsgKeySureClean, L"Message"},
    {&MsgKeySureGoHome, L"Message"},
    {&MsgKeySureLogout, L"Message"},
    {&MsgKeySureReload, L"Message"},
    {&MsgKeySureReset, L"Message"},
    {&MsgKeyUpdating, L"Message"},
    {&MsgKeyVerifySendByPhone, L"Message"},
};

// Keys the program looks up by their plain names.
const std::pair<const wchar_t*, const wchar_t*> kPlainKeys[] = {
    {L"Message", L"Title"},          {L"Message", L"Error"},        {L"Message", L"PathPermissions"},
    {L"Message", L"InitNodeDllFailed"}, {L"Message", L"BitRateTooLog"}, {L"UI", L"ProductName"},
    {L"UI", L"ShortName"},           {L"UI", L"Byte"},              {L"UI", L"BatchFileTotal"},
    {L"UI", L"DefDrawFont"},         {L"UI", L"BottomBtn1"},        {L"UI", L"BottomBtn2"},
    {L"UI", L"ChoosePath"},          {L"UI", L"PicFilter"},         {L"UI", L"OutputPath"},
    {L"UI", L"LogFile"},             {L"UI", L"NotLogin"},          {L"UI", L"ExceptInfo"},
    {L"UI", L"SkinLost"},            {L"UI", L"CloseProgram"},      {L"UI", L"Close"},
    {L"UI", L"Feedback"},            {L"UI", L"ReferralDayText"},   {L"UI", L"QQLogin"},
    {L"UI", L"CpatchaValidTime"},    {L"UI", L"SendCpatchaAgain"},  {L"UI", L"Information"},
    {L"UI", L"ThumbFailed"},         {L"UI", L"BatchFileLeftOut"},
};

// ASSERT on the file ends the whole test at the first language whose file is missing, since every
// key lookup would fail after it. A key with an empty text only marks the test failed, and the
// loops go on with the other keys and languages.
TEST(LanguageFiles, EveryKeyOfTheProgramInEveryLanguage) {
    UseBuiltLanguageFolder();
    for (const int32_t code : kLanguageCodes) {
        LanguageCode = code;
        ASSERT_TRUE(PathFileExistsW(GetLanguageFilePath().c_str())) << GetLanguageFilePath();
        for (const auto& key : kMessageKeys)
            EXPECT_FALSE(GetLangStringB64InSection(*key.base64, key.section).empty())
                << GetLanguageFilePath() << L" " << key.section << L"/" << Base64Decode(*key.base64).c_str();
        for (const auto& [section, key] : kPlainKeys)
            EXPECT_FALSE(GetLangString(key, section).empty()) << GetLanguageFilePath() << L" " << section << L"/" << key;
    }
}

// The OutputPath and LogFile texts of every language must contain none of the characters that
// Windows forbids in file names; find_first_of gives npos only when none of them is present.
TEST(LanguageFiles, FolderNamesAreValidFileNames) {
    UseBuiltLanguageFolder();
    for (const int32_t code : kLanguageCodes) {
        LanguageCode = code;
        for (const wchar_t* key : {L"OutputPath", L"LogFile"}) {
            const std::wstring name = GetLangString(key, L"UI");
            EXPECT_EQ(name.find_first_of(L"\\/:*?\"<>|"), std::wstring::npos) << code << L" " << name;
        }
    }
}

// Each format text is filled the way the program fills it, and the values must then appear in the
// result. The limit text takes one wide string, the batch result takes two ints with 417 printed
// before 29, BatchFileLeftOut goes through FormatLangText, and ExceptInfo takes two unsigned
// values.
TEST(LanguageFiles, FormatTextsTakeTheirArguments) {
    UseBuiltLanguageFolder();
    for (const int32_t code : kLanguageCodes) {
        LanguageCode = code;
        wchar_t text[600];
        const std::wstring limit = GetLangStringB64InSection(MsgKeyLimitBigSize, L"Message");
        _snwprintf(text, 600, limit.c_str(), L"20.00MB");
        EXPECT_NE(std::wstring(text).find(L"20.00MB"), std::wstring::npos) << code << L" " << text;

        const std::wstring result = GetLangStringB64InSection(MsgKeyBatchSaveFileResult, L"Message");
        _snwprintf(text, 600, result.c_str(), 417, 29);
        const std::wstring saved(text);
        EXPECT_LT(saved.find(L"417"), saved.find(L"29")) << code << L" " << saved;

        const std::wstring leftOut = FormatLangText(GetLangString(L"BatchFileLeftOut", L"UI"), {417});
        EXPECT_NE(leftOut.find(L"417"), std::wstring::npos) << code << L" " << leftOut;

        // The two values fill the ExceptInfo conversions in order. The search is for uppercase
        // digits, and "0040ABCD" only appears if the text pads to eight digits, as %08X does; a
        // plain %X would print "40ABCD" and fail.
        _snwprintf(text, 600, GetLangString(L"ExceptInfo", L"UI").c_str(), 0xC0000005u, 0x0040ABCDu);
        const std::wstring crash(text);
        EXPECT_LT(crash.find(L"C0000005"), crash.find(L"0040ABCD")) << code << L" " << crash;
    }
}

// Only the file for code 936 is checked here. Each service key's value must decode from Base64 to
// at least 16 characters, all between 0x21 and 0x7E, so it may contain no spaces or control bytes.
TEST(LanguageFiles, ServiceKeysAreBase64OfText) {
    UseBuiltLanguageFolder();
    LanguageCode = 936;
    for (const std::string* key : {&MsgKeyApiKey, &MsgKeyOvxApiKey, &MsgKeySMSKey}) {
        const std::wstring value = GetLangStringB64(*key);
        // The wide value is narrowed one character at a time. Base64 text is plain ASCII, so
        // nothing is lost.
        const std::string decoded = Base64Decode(std::string(value.begin(), value.end()));
        EXPECT_GE(decoded.size(), 16u) << Base64Decode(*key);
        for (const char c : decoded) EXPECT_TRUE(c > 0x20 && c < 0x7F) << Base64Decode(*key);
    }
}

// SizeText appends the language's Byte text to a count of 1024 or less, and switches to KB with
// two decimals above that: 1025/1024 = 1.0009 prints as "1.00KB". Under code 936 the suffix comes
// from that language file, and under code 0 it is "B".
TEST(LanguageFiles, SizeTextUsesTheByteText) {
    UseBuiltLanguageFolder();
    LanguageCode = 936;
    EXPECT_EQ(SizeText(1024), L"1024\u5B57\u8282");
    LanguageCode = 0;
    EXPECT_EQ(SizeText(1024), L"1024B");
    EXPECT_EQ(SizeText(1025), L"1.00KB");
}

}  // namespace
