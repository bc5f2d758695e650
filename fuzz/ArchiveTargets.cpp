// The skin archive reader of duikitu.dll and, through it, the skin XML and
// the builder: every damaged archive is set as the skin archive, every
// member the real skin has is read, and every skin file is built.
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"
#include "fuzz/ZipWriter.h"

#include "core/base/TextConvert.h"
#include "duilib/DialogBuilder.h"
#include "duilib/PaintManagerUI.h"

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

void Build(const std::wstring& name) {
    DuiLib::CPaintManagerUI manager;
    DuiLib::CDialogBuilder builder;
    // The tree was made by the library and is not attached: ours to delete.
    const std::unique_ptr<DuiLib::CControlUI> root(builder.Create(name, nullptr, &manager));
}

// While set, the archive's bytes must stay where they are: `bytes` outlives
// this call, and the archive is unset before it returns.
void UseArchive(std::string_view bytes, const std::vector<std::wstring>& build) {
    if (!DuiLib::CPaintManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned>(bytes.size()))) return;
    std::string member;
    for (const SkinFile& file : SkinFiles()) {
        (void)DuiLib::CPaintManagerUI::LoadResourceFile(StringToWide(file.name, CP_UTF8), member);
    }
    for (const std::wstring& name : build) Build(name);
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

// The damaged skin file is built on its own and as the base file that the
// message box includes; the rest of the skin stays as it is.
void RunXml(std::string_view input) {
    ZipWriter writer;
    writer.Add("fuzz.xml", input, false);
    for (const SkinFile& file : SkinFiles()) writer.Add(file.name, file.name == "base.xml" ? input : file.bytes, false);
    const std::string archive = writer.Finish();
    UseArchive(archive, {L"fuzz.xml", L"dlg_message.xml"});
}

}  // namespace

const Target kSkinArchiveTarget{
    "skin-archive",
    "duikitu's zip reader: SetResourceZip, LoadResourceFile of every skin member, CDialogBuilder::Create of every skin file",
    1000000,
    ArchiveSeeds,
    PrepareSkin,
    RunArchive,
};

const Target kSkinXmlTarget{
    "skin-xml",
    "a damaged skin file in a sound archive: CDialogBuilder::Create of it alone and as the included base.xml",
    400000,
    XmlSeeds,
    PrepareSkin,
    RunXml,
};

}  // namespace fuzz
