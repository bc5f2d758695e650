/*
 * Reads an attribute list once, keeping its pairs and the summed length of their values for budget
 * charges.
 */
#include "duilib/AttributeList.h"

#include "duilib/Parse.h"

namespace DuiLib {

AttributeList AttributeList::Read(const std::wstring& text, size_t maxPairs) {
    AttributeList list;
    list.pairs = Parse::Pairs(text, maxPairs);
    for (const auto& pair : list.pairs) list.valueChars += pair.second.size();
    return list;
}

}  // namespace DuiLib
