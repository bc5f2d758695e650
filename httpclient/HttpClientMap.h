// An ordered multimap of names to values with a flag word each: request
// headers and parameters of the client, and the response-header cache.
//
// Names compare without regard to letter case; the values of one name keep
// the order in which they were added. An index under a name counts that
// name's values from 0; an overall position counts all entries in map order.
// Returned value pointers stay valid until the entry is changed or removed.
#pragma once

#include "httpclient/HttpText.h"
#include "httpclient/HttpTool.h"

#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace Pelno {

template <typename HttpTool>
class CHttpClientMapT {
public:
    using CharT = typename HttpTool::CharType;
    using String = std::basic_string<CharT>;

    CHttpClientMapT() = default;
    CHttpClientMapT(const CHttpClientMapT&) = delete;
    CHttpClientMapT& operator=(const CHttpClientMapT&) = delete;
    virtual ~CHttpClientMapT() = default;

    // Copies name and value (a NULL value is kept as NULL and reads as "").
    void Add(const CharT* name, const CharT* value, DWORD flags = 0) {
        HttpTool::CheckNotNull(name, "CHttpClientMapT::Add: szName");
        GuardMemory<HttpTool>([&] { Insert(String(name), ValueOf(value), flags); });
    }

    // Takes over the given strings.
    void AddPointerDirectly(String&& name, std::optional<String>&& value, DWORD flags) {
        GuardMemory<HttpTool>([&] { Insert(std::move(name), std::move(value), flags); });
    }

    // Replaces the value at the index, or adds one when the name has none.
    // An index past the last value of a name that has values is error 101.
    void Set(const CharT* name, const CharT* value, DWORD flags, DWORD index) {
        HttpTool::CheckNotNull(name, "CHttpClientMapT::Set: szName");
        GuardMemory<HttpTool>([&] {
            const String key(name);
            if (map_.find(key) == map_.end()) {
                Insert(key, ValueOf(value), flags);
                return;
            }
            const auto it = Find(key, index);
            if (it == map_.end()) HttpTool::ThrowException(kErrIndexOutOfRange);
            it->second = Entry{ValueOf(value), flags};
        });
    }

    // The value at the index under the name; NULL and flag 0 when absent.
    const CharT* Get(const CharT* name, DWORD index, DWORD* flags = nullptr) const {
        HttpTool::CheckNotNull(name, "CHttpClientMapT::Get: szName");
        return Read(Find(String(name), index), flags);
    }

    // The value at an overall position; NULL and flag 0 past the end.
    const CharT* Get(DWORD position, DWORD* flags = nullptr) const { return Read(At(position), flags); }

    // The name at an overall position, or NULL past the end.
    const CharT* GetKey(DWORD position) const {
        const auto it = At(position);
        return it == map_.end() ? nullptr : it->first.c_str();
    }

    // Values under the name; all entries for NULL.
    DWORD Count(const CharT* name = nullptr) const {
        if (!name) return HttpTool::SafeLength(map_.size());
        return HttpTool::SafeLength(map_.count(String(name)));
    }

    BOOL Exists(const CharT* name, DWORD index = 0) const {
        HttpTool::CheckNotNull(name, "CHttpClientMapT::Exists: szName");
        return Find(String(name), index) != map_.end();
    }

    BOOL Remove(const CharT* name, DWORD index) {
        HttpTool::CheckNotNull(name, "CHttpClientMapT::Remove: szName");
        return Erase(Find(String(name), index));
    }

    BOOL Remove(DWORD position) { return Erase(At(position)); }

    void RemoveAll(const CharT* name) {
        HttpTool::CheckNotNull(name, "CHttpClientMapT::RemoveAll: szName");
        map_.erase(String(name));
    }

    void Clear() noexcept { map_.clear(); }
    [[nodiscard]] bool Empty() const noexcept { return map_.empty(); }

private:
    struct Entry {
        std::optional<String> value;
        DWORD flags = 0;
    };
    using Map = std::multimap<String, Entry, detail::NoCaseLess<CharT>>;
    using Iterator = typename Map::iterator;
    using ConstIterator = typename Map::const_iterator;

    static std::optional<String> ValueOf(const CharT* value) {
        return value ? std::optional<String>(String(value)) : std::nullopt;
    }

    // Equal names go after the existing ones, which keeps insertion order.
    void Insert(String name, std::optional<String> value, DWORD flags) {
        map_.emplace(std::move(name), Entry{std::move(value), flags});
    }

    ConstIterator Find(const String& name, DWORD index) const {
        auto [it, end] = map_.equal_range(name);
        for (DWORD i = 0; it != end && i < index; ++i) ++it;
        return it == end ? map_.end() : it;
    }
    Iterator Find(const String& name, DWORD index) {
        auto [it, end] = map_.equal_range(name);
        for (DWORD i = 0; it != end && i < index; ++i) ++it;
        return it == end ? map_.end() : it;
    }

    ConstIterator At(DWORD position) const {
        if (position >= map_.size()) return map_.end();
        return std::next(map_.begin(), position);
    }

    const CharT* Read(ConstIterator it, DWORD* flags) const {
        static constexpr CharT kEmpty[1] = {};
        if (flags) *flags = it == map_.end() ? 0 : it->second.flags;
        if (it == map_.end()) return nullptr;
        return it->second.value ? it->second.value->c_str() : kEmpty;
    }

    BOOL Erase(ConstIterator it) {
        if (it == map_.end()) return FALSE;
        map_.erase(it);
        return TRUE;
    }

    Map map_;
};

}  // namespace Pelno
