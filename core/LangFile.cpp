/*
 * Reads strings from the language files, which are structured-storage files in the program's
 * language folder, chosen by LanguageCode. ReadSection checks the file, opens the named stream,
 * reads at most kLangStreamLimit bytes and unscrambles them with ScrambleLangWords into
 * zero-separated "key=value" entries. ReadLangFileString scans those entries for the key and
 * copies out the value or the default. GetLangString and the base64 variants use it on the current
 * language file; nothing is cached, so each lookup opens the file again.
 */
#include "core/LangFile.h"

#include "core/AppContext.h"
#include "core/Base64.h"
#include "core/CompoundFileCheck.h"
#include "core/Handles.h"
#include "core/Log.h"
#include "core/TextConvert.h"

#include <objbase.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace {

// Any code not listed gets en.dat.
const wchar_t* LanguageFileName(int32_t code) {
    switch (code) {
    case 936: return L"cn.dat";
    case 950: return L"tr.dat";
    case 932: return L"jp.dat";
    case 1361: return L"ko.dat";
    case 864: return L"ar.dat";
    case 863: return L"fr.dat";
    case 860: return L"pt.dat";
    case 866: return L"ru.dat";
    case 1057: return L"id.dat";
    case 1141: return L"de.dat";
    case 1145: return L"es.dat";
    default: return L"en.dat";
    }
}

// Copies at most size-1 units and zero-fills the rest of those size-1 units; a null out or a size
// of 1 or less writes nothing. Example: "abcdef" into size 4 writes "abc".
void CopyOut(const wchar_t* text, size_t length, wchar_t* out, int size) {
    if (!out || size <= 1) return;
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t n = length < room ? length : room;
    std::memcpy(out, text, n * sizeof(wchar_t));
    for (size_t i = n; i < room; ++i) out[i] = L'\0';
}

// The section's stream, unscrambled: `count` units of text followed by a
// zero unit. Empty when the file, the stream or its content cannot be had.
struct SectionText {
    std::unique_ptr<wchar_t[]> units;
    size_t count = 0;
};

// One log line per damaged file, however many lookups find it damaged.
void ReportDamagedFile(const wchar_t* path) {
    // Static, so the set and its lock are shared by every thread and live for the program; an
    // allocation failure is logged and the report skipped.
    static std::mutex lock;
    static std::set<std::wstring> reported;
    try {
        std::lock_guard guard(lock);
        if (!reported.insert(path).second) return;
    } catch (...) {
        LogCurrentException(L"ReportDamagedFile");
        return;
    }
    WriteLogLine(L"language file damaged, not read: %s", path);
}

SectionText ReadSection(const wchar_t* path, const wchar_t* section) {
    // Structured storage would follow a damaged file's links for ever.
    if (!IsSoundCompoundFile(path)) {
        // A file that does not exist counts as no damage, and the lookup falls back quietly.
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) ReportDamagedFile(path);
        return {};
    }
    core::ComPtr<IStorage> storage;
    if (FAILED(StgOpenStorage(path, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, storage.put())))
        return {};
    core::ComPtr<IStream> stream;
    if (FAILED(storage->OpenStream(section, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put())))
        return {};
    // One unit more than the limit, so the closing zero always has room.
    auto units = std::make_unique<wchar_t[]>(kLangStreamLimit / 2 + 1);
    ULONG read = 0;
    // At most kLangStreamLimit bytes are read; an empty stream counts as missing.
    if (FAILED(stream->Read(units.get(), kLangStreamLimit, &read)) || read == 0) return {};
    ScrambleLangWords(reinterpret_cast<unsigned char*>(units.get()), read);
    // An odd byte count drops its last byte: 7 bytes give 3 units, with the zero at index 3.
    units[read / 2] = L'\0';
    return {std::move(units), read / 2};
}

}  // namespace

std::wstring GetLanguageFilePath() {
    return JoinPath(AppFolder, std::wstring(L"language\\") + LanguageFileName(LanguageCode));
}

// XOR undoes itself, so the same call scrambles and unscrambles. Only a 4-byte group followed by
// at least one more byte changes, in its first two bytes: length 8 changes group 0 only, length 9
// groups 0 and 1. Returns the number of groups changed.
int ScrambleLangWords(unsigned char* data, size_t length) {
    int changed = 0;
    for (size_t k = 0; 4 * k + 4 < length; ++k) {
        data[4 * k] ^= 0x24;
        data[4 * k + 1] ^= 0x24;
        ++changed;
    }
    return changed;
}

bool ReadLangFileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* out,
                        int size, const wchar_t* path) {
    const SectionText text = ReadSection(path, section);
    const size_t keyLength = std::wcslen(key);
    // A stream cut at the limit may end inside an entry: the scan stops at
    // the closing zero and never steps past it.
    const wchar_t* const end = text.units.get() + text.count;
    // An empty entry (two zeros in a row) also ends the scan; a section that could not be read has
    // null units and count 0, so the loop does not run.
    for (const wchar_t* entry = text.units.get(); entry < end && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        // The key is what precedes the first "=", so a key holding "=" never matches, and entries
        // without one are skipped.
        const wchar_t* equals = std::wcschr(entry, L'=');
        if (!equals) continue;
        // The match is exact and case-sensitive, and the first matching entry wins.
        if (static_cast<size_t>(equals - entry) == keyLength && std::wmemcmp(entry, key, keyLength) == 0) {
            CopyOut(equals + 1, std::wcslen(equals + 1), out, size);
            return true;
        }
    }
    // A null default gives the empty text.
    const wchar_t* fallback = defaultValue ? defaultValue : L"";
    CopyOut(fallback, std::wcslen(fallback), out, size);
    return false;
}

std::wstring GetLangString(const wchar_t* key, const wchar_t* section) {
    // Values longer than MAX_PATH - 1 units come back cut.
    wchar_t buffer[MAX_PATH] = {};
    ReadLangFileString(section, key, L"", buffer, MAX_PATH, GetLanguageFilePath().c_str());
    return buffer;
}

std::wstring GetLangStringB64InSection(const std::string& base64Key, const wchar_t* section) {
    // The key's decoded bytes are read in the thread's ANSI code page.
    const std::wstring name = StringToWide(Base64Decode(base64Key), CP_THREAD_ACP);
    return GetLangString(name.c_str(), section);
}

std::wstring GetLangStringB64(const std::string& base64Key) { return GetLangStringB64InSection(base64Key, L"UI"); }
