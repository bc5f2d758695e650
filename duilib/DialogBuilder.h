// CDialogBuilder: makes a control tree from a skin file (the format is
// described in duilib/README.md). The parsed markup is kept, so one builder
// can make the same tree again without reading the file twice.
#pragma once

#include "duilib/ControlUI.h"

#include <memory>

namespace DuiLib {

class DUILIB_API CDialogBuilder {
public:
    CDialogBuilder() noexcept;
    ~CDialogBuilder();
    CDialogBuilder(const CDialogBuilder&) = delete;
    CDialogBuilder& operator=(const CDialogBuilder&) = delete;

    // Reads and parses the skin file (by name, from the archive or the skin
    // folder) once, then builds. `callback` is asked first for every class
    // name; window attributes, fonts and styles go to `manager`, which is
    // bound to the current archive (CPaintManagerUI::BindResourceZip) when
    // the build succeeds; the root is made a child of `parent` but not added
    // to it. The caller owns the tree. Null when the file is missing or
    // holds no control, when the skin goes past a bound of a build
    // (duilib/README.md), or when the tree cannot be made (written to the
    // log).
    [[nodiscard]] CControlUI* Create(const std::wstring& skinFile, IDialogBuilderCallback* callback = nullptr,
                                     CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr) noexcept;
    // Builds again from the markup parsed before (null as above).
    [[nodiscard]] CControlUI* Create(IDialogBuilderCallback* callback = nullptr, CPaintManagerUI* manager = nullptr,
                                     CControlUI* parent = nullptr) noexcept;
    bool HasMarkup() const noexcept;

    // The library's own control for a class name (the caller owns it), null
    // when unknown.
    [[nodiscard]] static CControlUI* CreateStandardControl(const std::wstring& className) noexcept;

private:
    struct Markup;
    class Binding;
    class Running;

    std::unique_ptr<Markup> markup_;
};

}  // namespace DuiLib
