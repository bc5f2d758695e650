// Zip archives made by tests, as a service could send one: stored members,
// no encryption.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Members in order: name, bytes.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace testing_support
