// The toolbox archive as the toolbox window reads it: each input is
// toolbox.dat of the worker's user data folder, a damaged archive or (an
// input that does not start as a zip does) a damaged skin.xml packed with
// the other seed files into a sound archive. One CToolbox opens it (the
// skin built, the window painted into a memory DC), closes it, then opens
// the sound seed archive, which must show its list: the second archive is
// read into the buffer of the first. Now and then the seed skin is grown
// into a costly shape (SkinShapes.h) instead.
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/SkinShapes.h"
#include "fuzz/Target.h"
#include "fuzz/ZipWriter.h"

#include "app/online/Toolbox.h"
#include "core/base/GdiHandles.h"
#include "core/base/TextConvert.h"
#include "core/config/AppContext.h"

#include <iterator>
#include <string>
#include <vector>

namespace fuzz {
namespace {

// The files of fuzz/seeds/toolbox (skin.xml, its include and picture);
// `skin` replaces skin.xml when given, `more` joins them (stored).
std::string SeedArchive(bool deflate, const std::string_view* skin = nullptr, const NamedFile* more = nullptr) {
    ZipWriter writer;
    const std::wstring root = SourcePath(L"fuzz/seeds/toolbox");
    for (const std::wstring& path : FilesIn(root, L"*")) {
        const std::string name = WideToString(path.substr(root.size() + 1), CP_UTF8);
        if (skin && name == "skin.xml") writer.Add(name, *skin, deflate);
        else writer.Add(name, ReadFileBytes(path), deflate);
    }
    if (more) writer.Add(more->name, more->bytes, false);
    return writer.Finish();
}

const std::string& SoundArchive() {
    static const std::string archive = SeedArchive(true);
    return archive;
}

// The program's archive, current while the worker runs, as in the program.
const std::string& ProgramArchive() {
    static const std::string archive = ReadFileBytes(BuildPath(L"app/skin.zip"));
    return archive;
}

std::vector<Seed> ToolboxSeeds() {
    std::vector<Seed> seeds;
    seeds.push_back(MakeSeed(SeedArchive(true), ZipFields));
    seeds.push_back(MakeSeed(SeedArchive(false), ZipFields));
    if (std::string test = ReadFileBytes(BuildPath(L"bin/TestToolbox.zip")); !test.empty())
        seeds.push_back(MakeSeed(std::move(test), ZipFields));
    std::vector<Seed> skins = SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/toolbox"), L"*.xml"), TextNumberFields);
    seeds.insert(seeds.end(), std::make_move_iterator(skins.begin()), std::make_move_iterator(skins.end()));
    return seeds;
}

bool PrepareToolbox() {
    DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    UserDataFolder = ScratchFolder();
    const std::string& program = ProgramArchive();
    return !SoundArchive().empty() && !program.empty() &&
           DuiLib::CPaintManagerUI::SetResourceZip(program.data(), static_cast<unsigned>(program.size()));
}

// The seed skin with a grid of small controls naming a big sound picture,
// packed with it.
std::string GrowPictureGridArchive(Random& random, std::string_view skin, std::string_view& shape) {
    shape = kPictureGridShape;
    const NamedFile& picture = BigSoundPicture();
    const std::string grownSkin = GrowPictureGrid(random, skin, picture.name);
    const std::string_view view = grownSkin;
    return SeedArchive(false, &view, &picture);
}

// The seed skin grown: as skin.xml alone (packed by RunToolbox), or, for
// controls naming a picture, a whole archive that carries the picture.
std::string GrowToolbox(Random& random, const std::vector<Seed>&, std::string_view& shape) {
    static const std::string skin = ReadFileBytes(SourcePath(L"fuzz/seeds/toolbox/skin.xml"));
    if (random.OneIn(kSkinShapes + 1)) return GrowPictureGridArchive(random, skin, shape);
    const auto grown = SkinShape(random.Below(kSkinShapes));
    shape = SkinShapeName(grown);
    if (grown != SkinShape::Pictures && grown != SkinShape::Layered) return GrowSkin(random, skin, grown, {});
    // A layered picture is named by what it is, so that slow ones of each
    // kind are told apart.
    const NamedFile picture = grown == SkinShape::Layered ? LayeredPicture(random, shape) : InflatingPicture(random);
    const std::string grownSkin = GrowSkin(random, skin, grown, picture.name);
    const std::string_view view = grownSkin;
    return SeedArchive(false, &view, &picture);
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Opens the toolbox on the archive; true when a window with a list shows.
bool Open(CToolbox& toolbox, std::string_view archive) {
    Check(WriteFileBytes(UserDataPath(L"toolbox.dat"), archive), "toolbox.dat cannot be written");
    toolbox.ShowAt({0, 0});
    const HWND window = toolbox.GetHWND();
    if (!IsWindow(window)) return false;
    Check(toolbox.ListControl() != nullptr, "a toolbox window without its list");
    const core::WindowDc screen(nullptr);
    const core::UniqueMemoryDc dc = core::CreateMemoryDc(screen.get());
    const core::UniqueBitmap surface(CreateCompatibleBitmap(screen.get(), 400, 400));
    if (dc && surface) {
        const core::SelectedObject selected(dc.get(), surface.get());
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    }
    Pump();
    return true;
}

void RunToolbox(std::string_view input) {
    CToolbox toolbox;
    (void)Open(toolbox, input.starts_with("PK") ? std::string(input) : SeedArchive(false, &input));
    DestroyWindow(toolbox.GetHWND());
    Pump();
    Check(Open(toolbox, SoundArchive()), "the sound archive did not show after a damaged one");
    Check(DuiLib::CPaintManagerUI::GetResourceZip() == ProgramArchive().data(),
          "the program's archive is not current after the toolbox was built");
}

}  // namespace

const Target kToolboxArchiveTarget{
    "toolbox-archive",
    "the toolbox archive (or its skin.xml in a sound one) through CToolbox: ShowAt builds skin.xml (includes, "
    "images, markup), the window paints into a memory DC; then the sound archive, read into the same buffer, must show",
    5000,
    ToolboxSeeds,
    PrepareToolbox,
    RunToolbox,
    50,
    GrowToolbox,
};

}  // namespace fuzz
