// The skin archive reader of duikitu.dll and, through it, the skin XML and
// the builder: every damaged archive is set as the skin archive, every
// member the real skin has is read, and every skin file is built; a damaged
// skin file is also laid out and painted, as its window would be. Now and
// then a skin file is grown into a costly shape (SkinShapes.h) instead.
#include "fuzz/Fields.h"
#include "fuzz/PaintSurface.h"
#include "fuzz/Seeds.h"
#include "fuzz/SkinShapes.h"
#include "fuzz/Target.h"
#include "fuzz/ZipWriter.h"

#include "core/base/TextConvert.h"
#include "duilib/DialogBuilder.h"
#include "duilib/PaintManagerUI.h"

#include <algorithm>
#include <memory>

namespace fuzz {
namespace {

struct SkinFile {
    std::string name;  // as the archive holds it: "control/check_on.png"
    std::string bytes;
};

// The files of the skin folder, read once per worker.
const std::vector<SkinFile>& SkinFiles() {
    static const std::vector<SkinFile> files = [] {
        std::vector<SkinFile> list;
        const std::wstring root = SourcePath(L"skin");
        for (const std::wstring& path : FilesIn(root, L"*", true)) {
            std::wstring name = path.substr(root.size() + 1);
            for (wchar_t& c : name) c = c == L'\\' ? L'/' : c;
            list.push_back({WideToString(name, CP_UTF8), ReadFileBytes(path)});
        }
        return list;
    }();
    return files;
}

bool IsSkinXml(const std::string& name) { return name.size() > 4 && name.ends_with(".xml"); }

// The tree laid out at the window's size (at most 1024 x 768) and painted
// into a memory DC: pictures are decoded and marked-up texts laid out only
// when drawn.
void Paint(DuiLib::CPaintManagerUI& manager, DuiLib::CControlUI& root) {
    const SIZE size = manager.GetInitSize();
    const int width = size.cx > 0 ? std::min<int>(size.cx, 1024) : 400;
    const int height = size.cy > 0 ? std::min<int>(size.cy, 768) : 300;
    const PaintSurface surface(width, height);
    const RECT all{0, 0, width, height};
    root.SetPos(all);
    root.DoPaint(surface.dc(), all);
}

void Build(const std::wstring& name, bool paint) {
    DuiLib::CPaintManagerUI manager;
    manager.Init(nullptr);
    DuiLib::CDialogBuilder builder;
    // The tree was made by the library and is not attached: ours to delete,
    // or the manager's once attached.
    std::unique_ptr<DuiLib::CControlUI> root(builder.Create(name, nullptr, &manager));
    if (!paint || !root || !manager.AttachDialog(root.get())) return;
    Paint(manager, *root.release());
}

// While set, the archive's bytes must stay where they are: `bytes` outlives
// this call, and the archive is unset before it returns. The first of
// `build` is painted as well when `paint`.
void UseArchive(std::string_view bytes, const std::vector<std::wstring>& build, bool paint = false) {
    if (!DuiLib::CPaintManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned>(bytes.size()))) return;
    std::string member;
    for (const SkinFile& file : SkinFiles()) {
        (void)DuiLib::CPaintManagerUI::LoadResourceFile(StringToWide(file.name, CP_UTF8), member);
    }
    for (size_t i = 0; i < build.size(); ++i) Build(build[i], paint && i == 0);
    (void)DuiLib::CPaintManagerUI::SetResourceZip(nullptr, 0);
}

// The program's own archive (enciphered), the same files in a plain
// archive, and one small archive per file.
std::vector<Seed> ArchiveSeeds() {
    std::vector<Seed> seeds;
    if (std::string built = ReadFileBytes(BuildPath(L"app/skin.zip")); !built.empty()) {
        seeds.push_back(MakeSeed(std::move(built), ZipFields));
    }
    ZipWriter all;
    for (const SkinFile& file : SkinFiles()) {
        all.Add(file.name, file.bytes, true);
        ZipWriter one;
        one.Add(file.name, file.bytes, true);
        seeds.push_back(MakeSeed(one.Finish(), ZipFields));
    }
    seeds.push_back(MakeSeed(all.Finish(), ZipFields));
    return seeds;
}

bool PrepareSkin() {
    DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    return !SkinFiles().empty();
}

// A skin file of the program grown into a shape its build pays for (this
// target paints nothing, so markup and pictures would cost it nothing),
// packed with the rest of the skin into a plain archive.
std::string GrowArchive(Random& random, const std::vector<Seed>&, std::string_view& shape) {
    constexpr SkinShape kBuilt[] = {SkinShape::Style, SkinShape::Default, SkinShape::ScrollBar, SkinShape::Text};
    const SkinShape grown = kBuilt[random.Below(std::size(kBuilt))];
    shape = SkinShapeName(grown);
    std::vector<const SkinFile*> skins;
    for (const SkinFile& file : SkinFiles()) {
        if (IsSkinXml(file.name)) skins.push_back(&file);
    }
    const SkinFile* chosen = skins[random.Below(skins.size())];
    ZipWriter writer;
    for (const SkinFile& file : SkinFiles()) {
        writer.Add(file.name, &file == chosen ? GrowSkin(random, file.bytes, grown, {}) : file.bytes, true);
    }
    return writer.Finish();
}

void RunArchive(std::string_view input) {
    std::vector<std::wstring> build;
    for (const SkinFile& file : SkinFiles()) {
        if (IsSkinXml(file.name)) build.push_back(StringToWide(file.name, CP_UTF8));
    }
    UseArchive(input, build);
}

std::vector<Seed> XmlSeeds() {
    std::vector<Seed> seeds;
    for (const SkinFile& file : SkinFiles()) {
        if (IsSkinXml(file.name)) seeds.push_back(MakeSeed(file.bytes, TextNumberFields));
    }
    return seeds;
}

std::string GrowXml(Random& random, const std::vector<Seed>& seeds, std::string_view& shape) {
    const auto grown = SkinShape(random.Below(kSkinShapes));
    shape = SkinShapeName(grown);
    const std::vector<NamedFile>& pictures = grown == SkinShape::Layered ? LayeredPictures() : InflatingPictures();
    return GrowSkin(random, seeds[random.Below(seeds.size())].bytes, grown, pictures[random.Below(pictures.size())].name);
}

// The damaged skin file is built on its own, laid out and painted, and
// built as the base file that the message box includes; the rest of the
// skin stays as it is. The pictures of InflatingPictures and
// LayeredPictures join the archive for a skin that names them (packing them
// for every input would slow the run).
void RunXml(std::string_view input) {
    ZipWriter writer;
    writer.Add("fuzz.xml", input, false);
    for (const SkinFile& file : SkinFiles()) writer.Add(file.name, file.name == "base.xml" ? input : file.bytes, false);
    if (input.find("fuzz/") != std::string_view::npos) {
        for (const NamedFile& picture : InflatingPictures()) writer.Add(picture.name, picture.bytes, false);
        for (const NamedFile& picture : LayeredPictures()) writer.Add(picture.name, picture.bytes, false);
    }
    const std::string archive = writer.Finish();
    UseArchive(archive, {L"fuzz.xml", L"dlg_message.xml"}, true);
}

}  // namespace

const Target kSkinArchiveTarget{
    "skin-archive",
    "duikitu's zip reader: SetResourceZip, LoadResourceFile of every skin member, CDialogBuilder::Create of every skin file",
    1000000,
    ArchiveSeeds,
    PrepareSkin,
    RunArchive,
    20000,
    GrowArchive,
};

const Target kSkinXmlTarget{
    "skin-xml",
    "a damaged skin file in a sound archive: CDialogBuilder::Create of it alone (laid out and painted into a memory "
    "DC) and as the included base.xml",
    400000,
    XmlSeeds,
    PrepareSkin,
    RunXml,
    4000,
    GrowXml,
};

}  // namespace fuzz
