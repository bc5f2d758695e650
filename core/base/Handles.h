// Owners of operating-system resources.
//
// One move-only type per handle kind; each names its close function and its
// invalid value. Owners never copy: get(), reset(), release() and an explicit
// operator bool are the whole interface. A plain HWND/HANDLE parameter is a
// non-owning view and is never closed by the callee.
//
// This header holds the owners every layer needs. The others live beside it
// so that their SDK headers reach only the files that use them:
// core/base/GdiHandles.h (GDI objects and device contexts), core/base/GdiplusHandles.h
// (GDI+ session and images), core/net/InternetHandles.h (WinInet handles).
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <utility>

namespace core {

// A traits type may keep count of the handles its owners hold (see
// core/base/GdiHandles.h): Track(+1) when an owner takes a handle, Track(-1) when
// it closes one or gives it away with release().
template <typename Traits>
concept TrackedTraits = requires(long delta) { Traits::Track(delta); };

template <typename Traits>
class UniqueResource {
public:
    using Handle = typename Traits::Handle;

    UniqueResource() noexcept = default;
    explicit UniqueResource(Handle h) noexcept : handle_(h) { Track(h, 1); }
    ~UniqueResource() { reset(); }

    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : handle_(std::exchange(other.handle_, Traits::Invalid())) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, Traits::Invalid());
        }
        return *this;
    }

    [[nodiscard]] Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Traits::Invalid(); }

    // Closes the owned handle and takes ownership of h.
    void reset(Handle h = Traits::Invalid()) noexcept {
        if (handle_ != Traits::Invalid()) {
            Traits::Close(handle_);
            Track(handle_, -1);
        }
        handle_ = h;
        Track(h, 1);
    }
    // Gives the handle away; the caller (or the API it is passed to) closes it.
    [[nodiscard]] Handle release() noexcept {
        Track(handle_, -1);
        return std::exchange(handle_, Traits::Invalid());
    }

    // For APIs that return a handle through an out-parameter (not for
    // counted handles: the count would miss it).
    Handle* put() noexcept
        requires(!TrackedTraits<Traits>)
    {
        reset();
        return &handle_;
    }

private:
    static void Track(Handle h, long delta) noexcept {
        if constexpr (TrackedTraits<Traits>) {
            if (h != Traits::Invalid()) Traits::Track(delta);
        }
    }

    Handle handle_ = Traits::Invalid();
};

struct FileTraits {  // CreateFileW; invalid is INVALID_HANDLE_VALUE
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::CloseHandle(h); }
};
struct KernelTraits {  // events, threads, processes, tokens; invalid is null
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::CloseHandle(h); }
};
struct FindTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::FindClose(h); }
};
struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::RegCloseKey(h); }
};
struct ModuleTraits {  // LoadLibraryW
    using Handle = HMODULE;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::FreeLibrary(h); }
};
struct GlobalMemoryTraits {
    using Handle = HGLOBAL;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::GlobalFree(h); }
};
struct LocalMemoryTraits {  // FORMAT_MESSAGE_ALLOCATE_BUFFER and friends
    using Handle = HLOCAL;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::LocalFree(h); }
};
struct CoTaskMemTraits {
    using Handle = void*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::CoTaskMemFree(h); }
};
struct BstrTraits {  // SysAllocString and COM out-parameters
    using Handle = BSTR;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::SysFreeString(h); }
};
struct MappedViewTraits {  // MapViewOfFile
    using Handle = void*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::UnmapViewOfFile(h); }
};
struct IconTraits {
    using Handle = HICON;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::DestroyIcon(h); }
};

using UniqueFile = UniqueResource<FileTraits>;
using UniqueHandle = UniqueResource<KernelTraits>;
using UniqueFind = UniqueResource<FindTraits>;
using UniqueRegKey = UniqueResource<RegKeyTraits>;
using UniqueModule = UniqueResource<ModuleTraits>;
using UniqueGlobal = UniqueResource<GlobalMemoryTraits>;
using UniqueLocal = UniqueResource<LocalMemoryTraits>;
using UniqueCoTaskMem = UniqueResource<CoTaskMemTraits>;
using UniqueIcon = UniqueResource<IconTraits>;
using UniqueMappedView = UniqueResource<MappedViewTraits>;
using UniqueBstr = UniqueResource<BstrTraits>;

// GlobalLock / GlobalUnlock: the memory's address while the owner lives.
class GlobalLocked {
public:
    explicit GlobalLocked(HGLOBAL memory) noexcept : memory_(memory), data_(memory ? ::GlobalLock(memory) : nullptr) {}
    ~GlobalLocked() {
        if (data_) ::GlobalUnlock(memory_);
    }
    GlobalLocked(const GlobalLocked&) = delete;
    GlobalLocked& operator=(const GlobalLocked&) = delete;
    [[nodiscard]] void* get() const noexcept { return data_; }
    explicit operator bool() const noexcept { return data_ != nullptr; }

private:
    HGLOBAL memory_;  // not owned
    void* data_;
};

// OpenClipboard / CloseClipboard.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) noexcept : open_(::OpenClipboard(owner) != FALSE) {}
    ~OpenedClipboard() { (void)Close(); }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    explicit operator bool() const noexcept { return open_; }
    // Closes it now: true when it was open and closed, its data then being
    // there for every program.
    [[nodiscard]] bool Close() noexcept { return std::exchange(open_, false) && ::CloseClipboard() != FALSE; }

private:
    bool open_;
};

// CoInitialize / CoUninitialize for the current thread.
class ComApartment {
public:
    ComApartment() noexcept : hr_(::CoInitialize(nullptr)) {}
    ~ComApartment() {
        if (SUCCEEDED(hr_)) ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    [[nodiscard]] bool ok() const noexcept { return SUCCEEDED(hr_); }

private:
    HRESULT hr_;
};

// Owning COM interface pointer.
template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    explicit ComPtr(T* p) noexcept : p_(p) {}  // takes over one reference
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }

    [[nodiscard]] T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    T** put() noexcept {
        reset();
        return &p_;
    }
    [[nodiscard]] T* release() noexcept { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

}  // namespace core
