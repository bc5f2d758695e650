#include "duilib/WkeWebkitUI.h"

#include "duilib/PaintManagerUI.h"
#include "duilib/WkeBinding.h"

#include <algorithm>

namespace DuiLib {
namespace {

CWkeWebkitUI* Self(void* param) { return static_cast<CWkeWebkitUI*>(param); }

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

}  // namespace

void IWkeCallback::OnWkeDocumentReady(CWkeWebkitUI*) {}
void IWkeCallback::OnWkeDownload(CWkeWebkitUI*, const wchar_t*) {}

CWkeWebkitUI::CWkeWebkitUI() = default;

CWkeWebkitUI::~CWkeWebkitUI() {
    if (view_ && wkeDestroyWebWindow) wkeDestroyWebWindow(view_);
}

std::wstring CWkeWebkitUI::GetClass() const { return L"WkeWebkit"; }

void* CWkeWebkitUI::GetInterface(const wchar_t* name) {
    return wcscmp(name, L"WkeWebkit") == 0 ? this : CControlUI::GetInterface(name);
}

wkeWebView CWkeWebkitUI::GetWebView() {
    CreateView();
    return view_;
}

void CWkeWebkitUI::CreateView() {
    if (view_ || !wkeCreateWebWindow || !manager_ || !manager_->GetPaintWindow()) return;
    view_ = wkeCreateWebWindow(manager_->GetPaintWindow(), rcItem_.left, rcItem_.top, rcItem_.right - rcItem_.left,
                               rcItem_.bottom - rcItem_.top);
    if (!view_) return;
    if (wkeOnTitleChanged) wkeOnTitleChanged(view_, &TitleChanged, this);
    if (wkeOnURLChanged) wkeOnURLChanged(view_, &UrlChanged, this);
    if (wkeOnAlertBox) wkeOnAlertBox(view_, &AlertBox, this);
    if (wkeOnNavigation) wkeOnNavigation(view_, &Navigation, this);
    if (wkeOnCreateView) wkeOnCreateView(view_, &CreateViewRequest, this);
    if (wkeOnDocumentReady) wkeOnDocumentReady(view_, &DocumentReady, this);
    if (wkeOnLoadingFinish) wkeOnLoadingFinish(view_, &LoadingFinish, this);
    if (wkeOnJsCall) wkeOnJsCall(view_, &JsCall, this);
    if (wkeOnDownload) wkeOnDownload(view_, &Download, this);
    ShowView();
}

void CWkeWebkitUI::ShowView() {
    if (view_ && wkeShowWindow) wkeShowWindow(view_, IsVisible());
}

void CWkeWebkitUI::Navigate(const std::wstring& url) {
    CreateView();
    if (view_ && wkeLoadURLW) wkeLoadURLW(view_, url.c_str());
}

void CWkeWebkitUI::PostUrl(const std::wstring& url, const std::wstring& data, int length) {
    CreateView();
    if (!view_ || !wkePostURLW) return;
    // A length beyond the text posts the text, never what lies after it.
    const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), data.size());
    const std::string bytes = Utf8(data.substr(0, count));
    wkePostURLW(view_, url.c_str(), bytes.c_str(), static_cast<int>(bytes.size()));
}

void CWkeWebkitUI::Reload() {
    CreateView();
    if (view_ && wkeReload) wkeReload(view_);
}

void CWkeWebkitUI::Back() {
    CreateView();
    if (view_ && wkeGoBack) (void)wkeGoBack(view_);
}

void CWkeWebkitUI::Forward() {
    CreateView();
    if (view_ && wkeGoForward) (void)wkeGoForward(view_);
}

void CWkeWebkitUI::SetPos(RECT rc) {
    CControlUI::SetPos(rc);
    CreateView();
    if (view_ && wkeMoveWindow) {
        wkeMoveWindow(view_, rcItem_.left, rcItem_.top, rcItem_.right - rcItem_.left, rcItem_.bottom - rcItem_.top);
    }
}

void CWkeWebkitUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    ShowView();
}

void CWkeWebkitUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    ShowView();
}

void WKE_CALL CWkeWebkitUI::TitleChanged(wkeWebView, void* param, const wchar_t* title) {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeTitleChange(Self(param), title);
}

void WKE_CALL CWkeWebkitUI::UrlChanged(wkeWebView, void* param, const wchar_t* url) {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeUrlChange(Self(param), url);
}

void WKE_CALL CWkeWebkitUI::AlertBox(wkeWebView, void* param, const wchar_t* message) {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeAlertBox(Self(param), message);
}

bool WKE_CALL CWkeWebkitUI::Navigation(wkeWebView, void* param, wkeNavigationType type, const wchar_t* url) {
    IWkeCallback* cb = Self(param)->callback_;
    return cb ? cb->OnWkeNavigation(Self(param), type, url) : true;
}

wkeWebView WKE_CALL CWkeWebkitUI::CreateViewRequest(wkeWebView, void* param, const wkeNewViewInfo* info) {
    IWkeCallback* cb = Self(param)->callback_;
    return cb ? cb->OnWkeCreateView(Self(param), info) : nullptr;
}

void WKE_CALL CWkeWebkitUI::DocumentReady(wkeWebView, void* param) {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeDocumentReady(Self(param));
}

void WKE_CALL CWkeWebkitUI::LoadingFinish(wkeWebView, void* param, const wchar_t* url, wkeLoadingResult result,
                                          const wchar_t* failedReason) {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeLoadingFinish(Self(param), url, result, failedReason);
}

const wchar_t* WKE_CALL CWkeWebkitUI::JsCall(wkeWebView, void* param, const wchar_t* method, const wchar_t* content,
                                             wkeJsListener listener) {
    CWkeWebkitUI* self = Self(param);
    try {
        self->jsAnswer_ = self->callback_ ? self->callback_->OnWkeJsCall(self, method, content, listener) : L"";
    } catch (...) {
        self->jsAnswer_.clear();  // nothing may travel back into the engine
    }
    return self->jsAnswer_.c_str();
}

void WKE_CALL CWkeWebkitUI::Download(wkeWebView, void* param, const wchar_t* url) {
    if (IWkeCallback* cb = Self(param)->callback_) cb->OnWkeDownload(Self(param), url);
}

}  // namespace DuiLib
