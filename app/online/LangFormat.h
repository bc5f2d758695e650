// Language texts with one number in them ("Resend in %d s"). The texts come
// from the language files, outside the program, so they are never used as
// printf formats: the first "%d" is replaced by the number and any other
// "%" stays as it is.
#pragma once

#include <string>

std::wstring FormatLangNumber(const std::wstring& text, int value);
