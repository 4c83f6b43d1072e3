/*
 * Translates between tool modes and annotation subtypes by scanning one small table in either
 * direction, so both lookups follow the same rows.
 */
#include "engine/PDFToolMode.h"

#include "pdfkit/core/PDFAnnotation.h"

#include <array>
#include <functional>

namespace {

struct ToolSubtype {
    PDFToolMode mode;
    // Refers to the subtype string rather than copying it, so that string must outlive the table.
    std::reference_wrapper<const QString> subtype;
};

// One row per annotation tool; each mode and each subtype occurs once, so it reads both ways.
const std::array<ToolSubtype, 10>& toolSubtypes()
{
    // Built on the first call and shared by all later ones.
    static const std::array<ToolSubtype, 10> rows = {{
        {PDFToolModeHighlight, PDFAnnotationSubtypeHighlight},
        {PDFToolModeUnderline, PDFAnnotationSubtypeUnderline},
        {PDFToolModeStrikeOut, PDFAnnotationSubtypeStrikeOut},
        {PDFToolModeFreeText, PDFAnnotationSubtypeFreeText},
        {PDFToolModeText, PDFAnnotationSubtypeText},
        {PDFToolModeCircle, PDFAnnotationSubtypeCircle},
        {PDFToolModeSquare, PDFAnnotationSubtypeSquare},
        {PDFToolModeLine, PDFAnnotationSubtypeLine},
        {PDFToolModeInk, PDFAnnotationSubtypeInk},
        {PDFToolModeStamp, PDFAnnotationSubtypeStamp},
    }};
    return rows;
}

} // namespace

QString PDFToolModeSubtype(int mode)
{
    for (const ToolSubtype& row : toolSubtypes()) {
        if (row.mode == mode)
            return row.subtype;
    }
    // Mode 101 matches the first row, while 0 and the bound 100 match none and end here.
    return {};
}

PDFToolMode PDFToolModeForSubtype(const QString& subtype)
{
    for (const ToolSubtype& row : toolSubtypes()) {
        if (row.subtype.get() == subtype)
            return row.mode;
    }
    // This bound is not a tool: PDFToolModeIsAnnotationTool answers false for it.
    return PDFToolModeAnnotationEnd;
}
