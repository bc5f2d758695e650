// Reduced copies of one decoded picture: halvings across and down, made when
// a draw first needs one and kept with the picture. GDI+ reads every pixel of
// the part of a picture it is given, whatever the size of the place it draws
// it into: a 4096 x 4096 picture drawn into a 4 x 4 control costs it as much
// as drawn whole. Drawn from the smallest copy still at least as large as
// the place, a draw reads about as many pixels as it writes (Render.cpp).
#pragma once

#include "duilib/PixelBudget.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Gdiplus {
class Bitmap;
}

namespace DuiLib {

class ReducedCopies {
public:
    // `budget` pays for the pixels of every copy made: that of the
    // downloaded archive the picture came from. `name` names the picture in
    // the log line of a refusal.
    ReducedCopies(std::shared_ptr<PixelBudget> budget, std::wstring name) noexcept;
    ~ReducedCopies();
    ReducedCopies(const ReducedCopies&) = delete;
    ReducedCopies& operator=(const ReducedCopies&) = delete;

    // `full` (the decoded picture, 32-bit premultiplied ARGB; not owned)
    // halved `across` times across and `down` times down, each halving
    // rounding up, so that a pixel of the copy covers 2^across x 2^down of
    // the picture's; `full` itself for (0, 0). The copy stays owned here.
    // Null when it cannot be made (memory ran out, or the budget cannot pay
    // for it; one log line), and from then on for every copy not made yet:
    // the picture is no longer drawn that small. The caller holds the
    // picture's lock.
    Gdiplus::Bitmap* Get(Gdiplus::Bitmap& full, int across, int down) noexcept;

private:
    struct Copy;
    const Copy* Make(Gdiplus::Bitmap& full, int across, int down);

    std::map<std::pair<int, int>, std::unique_ptr<Copy>> copies_;  // by (across, down)
    std::shared_ptr<PixelBudget> budget_;
    std::wstring name_;
    bool failed_ = false;  // a copy could not be made: no more are tried
};

}  // namespace DuiLib
