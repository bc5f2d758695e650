// AttributeList: an attribute list of a skin ("key='value' key2=\"value 2\"",
// the value of a Style or a class Default), read once where the skin
// declares it and applied to every control that takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace DuiLib {

struct AttributeList {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    uint64_t valueChars = 0;  // characters of all the values together

    // The first `maxPairs` pairs of `text` (the rest is not read).
    static AttributeList Read(const std::wstring& text, size_t maxPairs);
};

}  // namespace DuiLib
