// Names of the libcurl result codes the program reports.
#pragma once

#include <string>

// The code's name for the codes of the table, else
// "Curl Proceesing unsuccessful and return the code:<code>".
std::wstring CurlCodeText(int code);

// The code's name for the codes of the table, else empty.
std::string CurlErrorName(int code);
