/*
 * Feeds each name and bytes pair to the fuzz ZipWriter in order, with false as its third argument,
 * and returns the finished archive.
 */
#include "ZipFile.h"

#include "fuzz/ZipWriter.h"

namespace testing_support {

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
    fuzz::ZipWriter zip;
    for (const auto& [name, bytes] : members) zip.Add(name, bytes, false);
    return zip.Finish();
}

}  // namespace testing_support
