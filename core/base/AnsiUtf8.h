// Byte-string conversions between UTF-8 and the thread's ANSI code page.
#pragma once

#include <string>

std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);
