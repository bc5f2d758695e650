// Texts of the user interface and the service keys, looked up in the
// language file chosen by LanguageCode ("language\<xx>.dat" beside the
// executable). A language file is a compound file with one stream per
// section; each stream holds scrambled UTF-16LE "key=value" entries, each
// ended by a zero unit. There is no cache: every lookup reads the file.
#pragma once

#include <cstddef>
#include <string>

// Largest number of stream bytes a lookup reads; longer streams are cut.
inline constexpr size_t kLangStreamLimit = 0x20000;

std::wstring GetLanguageFilePath();

// Looks `key` up in `section` of the file at `path`. Copies the value, or the
// default when the key cannot be found, into at most size-1 characters of
// `out` (the rest up to size-1 zero-filled; the last character is never
// written) and returns whether the key was found. A file that fails
// IsSoundCompoundFile counts as missing; the first lookup that finds it so
// writes one log line.
bool ReadLangFileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* out,
                        int size, const wchar_t* path);

// The text of `key` (at most 259 characters), empty when absent.
std::wstring GetLangString(const wchar_t* key, const wchar_t* section);

// Lookups by a key name kept base64-encoded in the program.
std::wstring GetLangStringB64(const std::string& base64Key);
std::wstring GetLangStringB64InSection(const std::string& base64Key, const wchar_t* section);

// XORs the first unit of every 32-bit word that ends before the end of the
// data with 0x2424: it scrambles plain text and unscrambles stored text.
// Returns the number of words changed.
int ScrambleLangWords(unsigned char* data, size_t length);
