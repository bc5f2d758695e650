// duikitu's drawing of image attributes and of markup: one text is a
// control's background image, a button's image and text, a progress bar's
// image, and the text of a single-line and of a wrapping marked-up label;
// the tree is laid out and painted into a memory DC at 96 and at 144 DPI
// (building a skin does not paint it). Pictures come from an archive of the
// program's skin folder and the pictures of InflatingPictures, made current
// as a downloaded one would be. Now and then the text is a long marked-up
// one, or names such a picture (SkinShapes.h).
#include "fuzz/Fields.h"
#include "fuzz/PaintSurface.h"
#include "fuzz/Seeds.h"
#include "fuzz/SkinShapes.h"
#include "fuzz/Target.h"
#include "fuzz/ZipWriter.h"

#include "core/base/TextConvert.h"
#include "duilib/UIlib.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {
namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 180;
constexpr RECT kTree{10, 10, kWidth - 10, kHeight - 10};
constexpr uint32_t kUntouched = 0x00123456;

// The text's place in a tree: who takes it and how.
struct Tree {
    DuiLib::CPaintManagerUI manager;
    DuiLib::CControlUI* root = nullptr;  // owned by the manager
    std::vector<std::pair<DuiLib::CControlUI*, const wchar_t*>> takers;  // control, attribute the input fills
};

DuiLib::CControlUI* Add(Tree& tree, DuiLib::CContainerUI* parent, const wchar_t* kind,
                        std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> attributes,
                        std::initializer_list<const wchar_t*> takes) {
    DuiLib::CControlUI* control = DuiLib::CDialogBuilder::CreateStandardControl(kind);
    if (!control) return nullptr;
    for (const auto& [name, value] : attributes) control->SetAttribute(name, value);
    if (!parent->Add(control)) {
        delete control;
        return nullptr;
    }
    for (const wchar_t* attribute : takes) tree.takers.emplace_back(control, attribute);
    return control;
}

// The program's fonts (base.xml) and a tree of every control that draws
// an image attribute or markup.
std::unique_ptr<Tree> MakeTree(int dpi) {
    auto tree = std::make_unique<Tree>();
    const wchar_t* faces[] = {L"Microsoft YaHei", L"Liberation Sans"};
    for (int id = 0; id < 6; ++id) tree->manager.AddFont(id, faces[id % 2], 12 + id, id % 2 == 0, id == 4, id == 5, id == 0);
    tree->manager.Init(nullptr);
    tree->manager.SetDPI(dpi);
    DuiLib::CControlUI* layout = DuiLib::CDialogBuilder::CreateStandardControl(L"VerticalLayout");
    if (!layout || !tree->manager.AttachDialog(layout)) return nullptr;  // attached, the manager owns it
    tree->root = layout;
    auto* root = static_cast<DuiLib::CContainerUI*>(layout->GetInterface(L"Container"));
    root->SetAttribute(L"bkcolor", L"#FFFFFFFF");
    root->SetAttribute(L"childpadding", L"2");
    Add(*tree, root, L"Control", {{L"height", L"24"}}, {L"bkimage"});
    Add(*tree, root, L"Button", {{L"height", L"24"}, {L"showhtml", L"true"}, {L"align", L"center"}},
        {L"normalimage", L"text"});
    Add(*tree, root, L"Progress", {{L"height", L"10"}, {L"value", L"50"}}, {L"foreimage"});
    Add(*tree, root, L"Label", {{L"height", L"24"}, {L"showhtml", L"true"}, {L"endellipsis", L"true"}}, {L"text"});
    Add(*tree, root, L"Text", {{L"showhtml", L"true"}, {L"align", L"right"}, {L"textpadding", L"4,2,4,2"}},
        {L"text"});
    return tree;
}

std::vector<std::unique_ptr<Tree>>& Trees() {
    static std::vector<std::unique_ptr<Tree>> trees;
    return trees;
}

// The program's skin folder and the inflating pictures, current while the
// worker runs.
const std::string& PaintArchive() {
    static const std::string archive = [] {
        ZipWriter writer;
        const std::wstring root = SourcePath(L"skin");
        for (const std::wstring& path : FilesIn(root, L"*", true)) {
            std::wstring name = path.substr(root.size() + 1);
            std::replace(name.begin(), name.end(), L'\\', L'/');
            writer.Add(WideToString(name, CP_UTF8), ReadFileBytes(path), true);
        }
        for (const NamedFile& picture : InflatingPictures()) writer.Add(picture.name, picture.bytes, false);
        return writer.Finish();
    }();
    return archive;
}

bool PreparePaint() {
    const std::string& archive = PaintArchive();
    if (!DuiLib::CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()))) return false;
    for (const int dpi : {96, 144}) {
        std::unique_ptr<Tree> tree = MakeTree(dpi);
        if (!tree || tree->takers.size() != 6) return false;
        Trees().push_back(std::move(tree));
    }
    return true;
}

// The values the program's skins give images and marked-up texts, and the
// lines of fuzz/seeds/paint.
std::vector<Seed> PaintSeeds() {
    std::vector<Seed> seeds = SeedsFromLines(SourcePath(L"fuzz/seeds/paint/attributes.txt"), TextNumberFields);
    for (const std::wstring& path : FilesIn(SourcePath(L"skin"), L"*.xml")) {
        const std::string skin = ReadFileBytes(path);
        for (size_t at = skin.find("=\""); at != std::string::npos; at = skin.find("=\"", at + 2)) {
            const size_t end = skin.find('"', at + 2);
            if (end == std::string::npos) break;
            const std::string value = skin.substr(at + 2, end - at - 2);
            const bool image = at >= 5 && skin.compare(at - 5, 5, "image") == 0;
            if (image || value.find('{') != std::string::npos) seeds.push_back(MakeSeed(value, TextNumberFields));
        }
    }
    return seeds;
}

// A long marked-up text, or an image attribute or markup naming a picture
// that inflates far beyond its size.
std::string GrowPaint(Random& random, const std::vector<Seed>&, std::string_view& shape) {
    if (random.OneIn(2)) {
        shape = "a long marked-up text";
        return LongMarkup(random, kMaxInputBytes);
    }
    shape = "an image or markup naming a picture that inflates far beyond its size";
    const std::vector<NamedFile>& pictures = InflatingPictures();
    const std::string& name = pictures[random.Below(pictures.size())].name;
    if (random.OneIn(2)) return "file='" + name + "'";
    std::string markup;
    for (size_t n = 1 + random.Below(16); n > 0; --n) markup += "{i " + name + "}";
    return markup;
}

void RunPaint(std::string_view input) {
    const std::wstring text = StringToWide(std::string(input), CP_UTF8);
    for (const std::unique_ptr<Tree>& tree : Trees()) {
        for (const auto& [control, attribute] : tree->takers) control->SetAttribute(attribute, text);
        const PaintSurface surface(kWidth, kHeight);
        std::fill(surface.pixels(), surface.pixels() + kWidth * kHeight, kUntouched);
        tree->root->SetPos(kTree);
        tree->root->DoPaint(surface.dc(), kTree);
        const uint32_t* pixels = surface.pixels();
        // What a control draws stays inside it (a pixel of slack for smoothing).
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool outside = x < kTree.left - 1 || y < kTree.top - 1 || x > kTree.right || y > kTree.bottom;
                if (outside) Check((pixels[y * kWidth + x] & 0xFFFFFF) == kUntouched, "a control drew outside the tree");
            }
        }
    }
}

}  // namespace

const Target kImageMarkupTarget{
    "image-markup",
    "duikitu's drawing: an image attribute and {f}{c}{x}{i}{n} markup as background, button, progress and label "
    "images and texts, laid out and painted into a memory DC at 96 and 144 DPI",
    50000,
    PaintSeeds,
    PreparePaint,
    RunPaint,
    500,
    GrowPaint,
};

}  // namespace fuzz
