#include "duilib/DialogBuilder.h"

#include "duilib/BuildBudget.h"
#include "duilib/ContainerUI.h"
#include "duilib/EditUI.h"
#include "duilib/ListUI.h"
#include "duilib/MenuWnd.h"
#include "duilib/OptionUI.h"
#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/SliderUI.h"
#include "duilib/WkeWebkitUI.h"

#include "core/base/Log.h"

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace DuiLib {
namespace {

std::wstring Wide(const char* utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring text(static_cast<size_t>(n - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), n);
    return text;
}

// Read from the manager's archive when there is a manager; false for a
// file over `maxBytes`. `size` receives the file's size.
bool ParseFile(const std::wstring& name, pugi::xml_document& doc, const CPaintManagerUI* manager,
               uint64_t maxBytes = UINT64_MAX, uint64_t* size = nullptr) {
    std::string bytes;
    if (!(manager ? manager->LoadSkinFile(name, bytes, maxBytes) : CPaintManagerUI::LoadResourceFile(name, bytes)) ||
        bytes.size() > maxBytes)
        return false;
    if (size) *size = bytes.size();
    return static_cast<bool>(doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto));
}

void ApplyWindowAttributes(const pugi::xml_node& window, CPaintManagerUI* manager);

// Bounds of one build. A damaged skin that includes itself many times would
// otherwise take for ever, and one nested thousands deep would exhaust the
// stack here and in every walk over the tree. Includes past their bounds
// are skipped.
constexpr int kMaxIncludeDepth = 8;               // includes inside included files
constexpr int kMaxIncludes = 64;                  // included files read by one build
constexpr uint64_t kMaxIncludeBytes = 4u << 20;   // bytes of all included files of one build
constexpr int kMaxNesting = 64;                   // controls inside controls
// A skin (from a download, say) with more of these than any of ours comes
// near fails to build, like a damaged one: each costs the window's thread
// and its GDI objects.
constexpr size_t kMaxFonts = 256;
constexpr size_t kMaxStyles = 1024;
constexpr size_t kMaxDefaults = 256;
constexpr size_t kMaxControls = 10000;

struct FontSpec {
    int id;
    std::wstring face;
    int size;
    bool bold, underline, italic, isDefault;
};

class TreeBuilder {
public:
    TreeBuilder(IDialogBuilderCallback* callback, CPaintManagerUI* manager, BuildBudget& budget)
        : callback_(callback), manager_(manager), budget_(budget) {}

    // Handles the children of a Window element (or of an included file's
    // root) in the window's context; returns the first control made.
    std::unique_ptr<CControlUI> WindowChildren(const pugi::xml_node& node, int depth) {
        std::unique_ptr<CControlUI> root;
        for (const pugi::xml_node& child : node.children()) {
            if (OverCap()) break;
            if (child.type() != pugi::node_element) continue;
            const std::string tag = child.name();
            if (tag == "Font") AddFont(child);
            else if (tag == "Default") {
                if (Count(defaults_, kMaxDefaults, L"class defaults") && manager_)
                    manager_->AddDefaultAttributeList(Wide(child.attribute("class").value()), ReadList(child));
            } else if (tag == "Style") {
                if (Count(styles_, kMaxStyles, L"styles") && manager_)
                    manager_->AddStyle(Wide(child.attribute("name").value()), ReadList(child));
            } else if (tag == "Include") {
                pugi::xml_document doc;
                if (Include(child, depth, doc)) {
                    if (strcmp(doc.document_element().name(), "Window") == 0) {
                        ApplyWindowAttributes(doc.document_element(), manager_);
                    }
                    std::unique_ptr<CControlUI> made = WindowChildren(doc.document_element(), depth + 1);
                    if (!root) root = std::move(made);
                }
            } else if (!root) {
                root = Control(child, depth);
            }
        }
        return root;
    }

    std::unique_ptr<CControlUI> Control(const pugi::xml_node& node, int depth) {
        if (OverCap() || nesting_ >= kMaxNesting) return nullptr;
        const std::wstring className = Wide(node.name());
        std::unique_ptr<CControlUI> control(callback_ ? callback_->CreateControl(className.c_str()) : nullptr);
        if (!control) control.reset(CDialogBuilder::CreateStandardControl(className));
        if (!control || !Count(controls_, kMaxControls, L"controls")) return nullptr;
        if (manager_) {
            if (const AttributeList* defaults = manager_->GetDefaultAttributeList(className))
                Apply(*control, *defaults);
            if (const auto style = node.attribute("style")) {
                if (const AttributeList* list = manager_->GetStyle(Wide(style.value()))) Apply(*control, *list);
            }
        }
        for (const pugi::xml_attribute& a : node.attributes()) {
            if (strcmp(a.name(), "style") == 0) continue;
            const std::wstring value = Wide(a.value());
            if (!budget_.Charge(1, value.size())) return nullptr;
            control->SetAttribute(Wide(a.name()), value);
        }
        if (auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"))) {
            ++nesting_;
            Children(node, container, depth);
            --nesting_;
        }
        return control;
    }

    // True when the skin went past a bound that fails the build.
    bool OverCap() const { return overCap_ || budget_.Spent(); }

    // The fonts of the build, made once it succeeded.
    void AddFonts() const {
        if (!manager_) return;
        for (const FontSpec& f : fonts_)
            manager_->AddFont(f.id, f.face, f.size, f.bold, f.underline, f.italic, f.isDefault);
    }

private:
    // Parses the file an Include names, unless the build is already as deep
    // in includes, or has read as many (or as many bytes), as a skin may.
    bool Include(const pugi::xml_node& node, int depth, pugi::xml_document& doc) {
        if (depth >= kMaxIncludeDepth || includes_ >= kMaxIncludes) return false;
        ++includes_;
        uint64_t size = 0;
        const bool parsed = ParseFile(Wide(node.attribute("source").value()), doc, manager_,
                                      kMaxIncludeBytes - includeBytes_, &size);
        includeBytes_ += size;
        return parsed;
    }

    // The list a Style or Default declares, read as far as the budget allows
    // (one pair more spends it).
    AttributeList ReadList(const pugi::xml_node& node) {
        AttributeList list =
            AttributeList::Read(Wide(node.attribute("value").value()), static_cast<size_t>(budget_.PairsLeft()) + 1);
        if (!budget_.Charge(list)) list = {};
        return list;
    }

    void Apply(CControlUI& control, const AttributeList& list) {
        if (budget_.Charge(list)) control.ApplyAttributeList(list);
    }

    // Counts one more of a kind; false (and the build fails) past `cap`.
    bool Count(size_t& count, size_t cap, const wchar_t* what) {
        if (count < cap) {
            ++count;
            return true;
        }
        if (!overCap_) WriteLogLine(L"CDialogBuilder: the skin has more %ls than a build takes", what);
        overCap_ = true;
        return false;
    }

    void Children(const pugi::xml_node& node, CContainerUI* container, int depth) {
        for (const pugi::xml_node& child : node.children()) {
            if (OverCap()) break;
            if (child.type() != pugi::node_element) continue;
            if (strcmp(child.name(), "Include") == 0) {
                pugi::xml_document doc;
                if (Include(child, depth, doc)) {
                    Children(doc.document_element(), container, depth + 1);
                }
                continue;
            }
            std::unique_ptr<CControlUI> made = Control(child, depth);
            if (made && container->Add(made.get())) (void)made.release();  // the container owns it now
        }
    }

    void AddFont(const pugi::xml_node& node) {
        if (!Count(fontCount_, kMaxFonts, L"fonts")) return;
        fonts_.push_back(FontSpec{node.attribute("id").as_int(), Wide(node.attribute("name").value()),
                                  node.attribute("size").as_int(12), node.attribute("bold").as_bool(),
                                  node.attribute("underline").as_bool(), node.attribute("italic").as_bool(),
                                  node.attribute("default").as_bool()});
    }

    IDialogBuilderCallback* callback_;  // not owned
    CPaintManagerUI* manager_;          // not owned
    BuildBudget& budget_;               // the build's, or the one of the build it runs inside
    int includes_ = 0;                  // files included so far
    uint64_t includeBytes_ = 0;         // their bytes
    int nesting_ = 0;                   // containers around the control being made
    std::vector<FontSpec> fonts_;
    size_t fontCount_ = 0, styles_ = 0, defaults_ = 0, controls_ = 0;
    bool overCap_ = false;
};

void ApplyWindowAttributes(const pugi::xml_node& window, CPaintManagerUI* manager) {
    if (!manager) return;
    for (const pugi::xml_attribute& a : window.attributes()) {
        const std::string name = a.name();
        const std::wstring value = Wide(a.value());
        if (name == "size") {
            const SIZE s = Parse::Size(value.c_str());
            manager->SetInitSize(s.cx, s.cy);
        } else if (name == "caption") manager->SetCaptionRect(Parse::Rect(value.c_str()));
        else if (name == "sizebox") manager->SetSizeBox(Parse::Rect(value.c_str()));
        else if (name == "mininfo") {
            const SIZE s = Parse::Size(value.c_str());
            manager->SetMinInfo(s.cx, s.cy);
        } else if (name == "roundcorner") {
            const SIZE s = Parse::Size(value.c_str());
            manager->SetRoundCorner(s.cx, s.cy);
        } else if (name == "textcolor") manager->SetDefaultTextColor(Parse::Color(value.c_str()));
    }
}

}  // namespace

struct CDialogBuilder::Markup {
    pugi::xml_document doc;
};

CDialogBuilder::CDialogBuilder() noexcept = default;
CDialogBuilder::~CDialogBuilder() = default;

bool CDialogBuilder::HasMarkup() const noexcept { return markup_ != nullptr; }

// Binds the manager to the current archive for a build, and leaves it
// unbound again unless the build made a tree.
class CDialogBuilder::Binding {
public:
    explicit Binding(CPaintManagerUI* manager) noexcept : manager_(manager) {
        if (manager_) manager_->BindResourceZip();
    }
    ~Binding() {
        if (manager_) manager_->UnbindResourceZip();
    }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    void Keep() noexcept { manager_ = nullptr; }

private:
    CPaintManagerUI* manager_;  // not owned
};

// The build running for a manager (CPaintManagerUI::Build): its budget, and
// the lists it declares, which join the manager's only when it succeeds. A
// build inside another one for the same manager (a callback building a
// part) counts in the outer one's budget and leaves its lists to it.
class CDialogBuilder::Running {
public:
    explicit Running(CPaintManagerUI* manager) : manager_(manager) {
        if (manager_ && manager_->build_) {
            budget_ = manager_->build_->budget;
            return;
        }
        if (manager_) {
            manager_->build_ = std::make_unique<CPaintManagerUI::Build>(CPaintManagerUI::Build{&own_, {}, {}});
            owner_ = true;
        }
    }
    ~Running() {
        if (owner_) manager_->build_.reset();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    BuildBudget& Budget() noexcept { return *budget_; }
    // The build succeeded: its lists replace the manager's of the same names.
    void Keep() noexcept {
        if (!owner_) return;
        owner_ = false;
        const std::unique_ptr<CPaintManagerUI::Build> build = std::move(manager_->build_);
        build->defaults.merge(manager_->defaults_);
        manager_->defaults_.swap(build->defaults);
        build->styles.merge(manager_->styles_);
        manager_->styles_.swap(build->styles);
    }

private:
    CPaintManagerUI* manager_;  // not owned
    BuildBudget own_;
    BuildBudget* budget_ = &own_;  // own_, or the outer build's
    bool owner_ = false;
};

CControlUI* CDialogBuilder::Create(const std::wstring& skinFile, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) noexcept try {
    if (!markup_) {
        // The file comes from the archive the build binds.
        const Binding binding(manager);
        auto markup = std::make_unique<Markup>();
        if (!ParseFile(skinFile, markup->doc, manager)) return nullptr;
        markup_ = std::move(markup);
    }
    return Create(callback, manager, parent);
} catch (...) {
    LogCurrentException(L"CDialogBuilder::Create");
    return nullptr;
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* callback, CPaintManagerUI* manager,
                                   CControlUI* parent) noexcept try {
    if (!markup_) return nullptr;
    Binding binding(manager);
    const pugi::xml_node top = markup_->doc.document_element();
    if (!top) return nullptr;
    Running running(manager);
    TreeBuilder builder(callback, manager, running.Budget());
    std::unique_ptr<CControlUI> root;
    {
        // A setter that could not copy its value (memory ran out) fails the
        // whole build, with one line for all of them.
        const core::CaughtFailureScope failures;
        if (strcmp(top.name(), "Window") == 0) {
            ApplyWindowAttributes(top, manager);
            root = builder.WindowChildren(top, 0);
        } else {
            root = builder.Control(top, 0);
        }
        // Here each scroll bar takes its defaults, counted in the budget.
        if (root && !builder.OverCap() && manager) root->SetManager(manager, parent, false);
        if (failures.Any()) {
            WriteLogLine(L"CDialogBuilder: the skin could not be built: %s", failures.First());
            return nullptr;
        }
    }
    if (!root || builder.OverCap()) return nullptr;
    builder.AddFonts();
    running.Keep();
    binding.Keep();
    return root.release();
} catch (...) {
    LogCurrentException(L"CDialogBuilder::Create");
    return nullptr;
}

CControlUI* CDialogBuilder::CreateStandardControl(const std::wstring& className) noexcept try {
    static const std::map<std::wstring, std::function<CControlUI*()>> factory = {
        {L"Control", [] { return new CControlUI; }},
        {L"Container", [] { return new CContainerUI; }},
        {L"VerticalLayout", [] { return new CVerticalLayoutUI; }},
        {L"HorizontalLayout", [] { return new CHorizontalLayoutUI; }},
        {L"TabLayout", [] { return new CTabLayoutUI; }},
        {L"Label", [] { return new CLabelUI; }},
        {L"Text", [] { return new CTextUI; }},
        {L"Button", [] { return new CButtonUI; }},
        {L"Option", [] { return new COptionUI; }},
        {L"CheckBox", [] { return new CCheckBoxUI; }},
        {L"Edit", [] { return new CEditUI; }},
        {L"Progress", [] { return new CProgressUI; }},
        {L"Slider", [] { return new CSliderUI; }},
        {L"List", [] { return new CListUI; }},
        {L"ListElement", [] { return new CListElementUI; }},
        {L"ListContainerElement", [] { return new CListContainerElementUI; }},
        {L"MenuElement", [] { return new CMenuElementUI; }},
        {L"WkeWebkit", [] { return new CWkeWebkitUI; }},
        {L"WkeWebkit2", [] { return new CWkeWebkitUI; }},  // the browser dialogs' name for the same view
    };
    const auto it = factory.find(className);
    return it == factory.end() ? nullptr : it->second();
} catch (...) {
    LogCurrentException(L"CDialogBuilder::CreateStandardControl");
    return nullptr;
}

}  // namespace DuiLib
