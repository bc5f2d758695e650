/*
 * Drives one engine view per control. CreateView makes the view lazily, the first time an
 * operation, SetPos or GetWebView needs it and the control has a paint window; every later call
 * goes through the bound engine pointers, each tested first. Engine callbacks arrive at the static
 * trampolines with the control as `param`, and each forwards to callback_ when one is set,
 * otherwise giving the engine's default answer.
 */
#include "duilib/WkeWebkitUI.h"

#include "duilib/PaintManagerUI.h"
#include "duilib/WkeBinding.h"

#include "core/base/Log.h"

#include <algorithm>

namespace DuiLib {
namespace {

// Valid because CreateView registers every callback with `this` as its param, and the destructor
// releases the view, after which no callback runs.
CWkeWebkitUI* Self(void* param) noexcept { return static_cast<CWkeWebkitUI*>(param); }

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call measures the UTF-8 length and the second writes it; no terminator is counted
    // because the length is passed explicitly.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

}  // namespace

void IWkeCallback::OnWkeDocumentReady(CWkeWebkitUI*) noexcept {}
void IWkeCallback::OnWkeDownload(CWkeWebkitUI*, const wchar_t*) noexcept {}

CWkeWebkitUI::CWkeWebkitUI() noexcept = default;

CWkeWebkitUI::~CWkeWebkitUI() {
    // Releasing the view here stops its callbacks before the control's memory goes.
    if (view_ && wkeDestroyWebWindow) wkeDestroyWebWindow(view_);
}

const wchar_t* CWkeWebkitUI::GetClass() const noexcept { return L"WkeWebkit"; }

void* CWkeWebkitUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"WkeWebkit") == 0 ? this : CControlUI::GetInterface(name);
}

wkeWebView CWkeWebkitUI::GetWebView() noexcept {
    CreateView();
    return view_;
}

void CWkeWebkitUI::CreateView() noexcept {
    // Does nothing once the view is made, while the engine is unbound, or before the control is
    // attached to a manager with a window; each later operation tries again.
    if (view_ || !wkeCreateWebWindow || !manager_ || !manager_->GetPaintWindow()) return;
    // Placed at the control's current rectangle, in the paint window's client coordinates.
    view_ = wkeCreateWebWindow(manager_->GetPaintWindow(), rcItem_.left, rcItem_.top, rcItem_.right - rcItem_.left,
                               rcItem_.bottom - rcItem_.top);
    if (!view_) return;
    // Each registration is skipped when its export is missing; the engine then behaves as if no
    // callback were set.
    if (wkeOnTitleChanged) wkeOnTitleChanged(view_, &TitleChanged, this);
    if (wkeOnURLChanged) wkeOnURLChanged(view_, &UrlChanged, this);
    if (wkeOnAlertBox) wkeOnAlertBox(view_, &AlertBox, this);
    if (wkeOnNavigation) wkeOnNavigation(view_, &Navigation, this);
    if (wkeOnCreateView) wkeOnCreateView(view_, &CreateViewRequest, this);
    if (wkeOnDocumentReady) wkeOnDocumentReady(view_, &DocumentReady, this);
    if (wkeOnLoadingFinish) wkeOnLoadingFinish(view_, &LoadingFinish, this);
    if (wkeOnJsCall) wkeOnJsCall(view_, &JsCall, this);
    if (wkeOnDownload) wkeOnDownload(view_, &Download, this);
    // A view made while the control is hidden is hidden at once.
    ShowView();
}

void CWkeWebkitUI::ShowView() noexcept {
    if (view_ && wkeShowWindow) wkeShowWindow(view_, IsVisible());
}

void CWkeWebkitUI::Navigate(const std::wstring& url) noexcept {
    CreateView();
    if (view_ && wkeLoadURLW) wkeLoadURLW(view_, url.c_str());
}

void CWkeWebkitUI::PostUrl(const std::wstring& url, const std::wstring& data, int length) noexcept try {
    CreateView();
    if (!view_ || !wkePostURLW) return;
    // A length beyond the text posts the text, never what lies after it.
    const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), data.size());
    // The engine gets the UTF-8 byte count, which can exceed the character count: the two
    // characters "é1" make three bytes.
    const std::string bytes = Utf8(data.substr(0, count));
    wkePostURLW(view_, url.c_str(), bytes.c_str(), static_cast<int>(bytes.size()));
} catch (...) {
    LogCurrentException(L"CWkeWebkitUI::PostUrl");
}

void CWkeWebkitUI::Reload() noexcept {
    CreateView();
    if (view_ && wkeReload) wkeReload(view_);
}

void CWkeWebkitUI::Back() noexcept {
    CreateView();
    if (view_ && wkeGoBack) (void)wkeGoBack(view_);
}

void CWkeWebkitUI::Forward() noexcept {
    CreateView();
    if (view_ && wkeGoForward) (void)wkeGoForward(view_);
}

void CWkeWebkitUI::SetPos(RECT rc) noexcept {
    // The base class updates rcItem_ first; the view, made here on the first placement if it does
    // not exist yet, then follows the new rectangle.
    CControlUI::SetPos(rc);
    CreateView();
    if (view_ && wkeMoveWindow) {
        wkeMoveWindow(view_, rcItem_.left, rcItem_.top, rcItem_.right - rcItem_.left, rcItem_.bottom - rcItem_.top);
    }
}

void CWkeWebkitUI::SetVisible(bool visible) noexcept {
    CControlUI::SetVisible(visible);
    ShowView();
}

void CWkeWebkitUI::SetInternVisible(bool visible) noexcept {
    CControlUI::SetInternVisible(visible);
    ShowView();
}

void WKE_CALL CWkeWebkitUI::TitleChanged(wkeWebView, void* param, const wchar_t* title) noexcept {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeTitleChange(Self(param), title);
}

void WKE_CALL CWkeWebkitUI::UrlChanged(wkeWebView, void* param, const wchar_t* url) noexcept {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeUrlChange(Self(param), url);
}

void WKE_CALL CWkeWebkitUI::AlertBox(wkeWebView, void* param, const wchar_t* message) noexcept {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeAlertBox(Self(param), message);
}

bool WKE_CALL CWkeWebkitUI::Navigation(wkeWebView, void* param, wkeNavigationType type, const wchar_t* url) noexcept {
    IWkeCallback* cb = Self(param)->callback_;
    // Without a callback every navigation proceeds, as the engine does with none registered.
    return cb ? cb->OnWkeNavigation(Self(param), type, url) : true;
}

wkeWebView WKE_CALL CWkeWebkitUI::CreateViewRequest(wkeWebView, void* param, const wkeNewViewInfo* info) noexcept {
    IWkeCallback* cb = Self(param)->callback_;
    // Without a callback the request is dropped.
    return cb ? cb->OnWkeCreateView(Self(param), info) : nullptr;
}

void WKE_CALL CWkeWebkitUI::DocumentReady(wkeWebView, void* param) noexcept {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeDocumentReady(Self(param));
}

void WKE_CALL CWkeWebkitUI::LoadingFinish(wkeWebView, void* param, const wchar_t* url, wkeLoadingResult result,
                                          const wchar_t* failedReason) noexcept {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeLoadingFinish(Self(param), url, result, failedReason);
}

const wchar_t* WKE_CALL CWkeWebkitUI::JsCall(wkeWebView, void* param, const wchar_t* method, const wchar_t* content,
                                             wkeJsListener listener) noexcept {
    CWkeWebkitUI* self = Self(param);
    // The answer is kept in jsAnswer_, so the returned pointer stays valid until the next call on
    // this control, as the contract needs; with no callback the page gets an empty text.
    if (self->callback_) self->jsAnswer_ = self->callback_->OnWkeJsCall(self, method, content, listener);
    else self->jsAnswer_.clear();
    return self->jsAnswer_.c_str();
}

void WKE_CALL CWkeWebkitUI::Download(wkeWebView, void* param, const wchar_t* url) noexcept {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeDownload(Self(param), url);
}

}  // namespace DuiLib
