// A small zip writer for seeds, for wrapping damaged skin files and for the
// archives tests hand to the program: stored or
// deflated members, no encryption, names in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

class ZipWriter {
public:
    void Add(std::string_view name, std::string_view bytes, bool deflate);
    // The archive; the writer is empty afterwards.
    std::string Finish();

private:
    std::string body_;
    std::string directory_;
    unsigned count_ = 0;
};

}  // namespace fuzz
