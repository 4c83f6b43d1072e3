#include "pdfview/ZVNotePopover.h"

#include <utility>

namespace {

ZVNotePopover::Maker& installedMaker()
{
    static ZVNotePopover::Maker maker;
    return maker;
}

} // namespace

ZVNotePopover::Maker ZVNotePopover::setMaker(Maker maker)
{
    return std::exchange(installedMaker(), std::move(maker));
}

ZVNotePopover* ZVNotePopover::make()
{
    const Maker& maker = installedMaker();
    return maker ? maker() : nullptr;
}
