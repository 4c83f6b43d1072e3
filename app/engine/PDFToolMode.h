#pragma once

// What a press in the PDF view does. The tab stores the mode; the view reads it through its
// delegate on every event. The raw values are the tags of the interface controls that choose
// them, so keep them (there is no 4, and 100 and 200 are bounds, not tools).
enum PDFToolMode : int {
    PDFToolModeSelect = 0,
    PDFToolModeSelectArea = 1,
    PDFToolModeHand = 2,
    PDFToolModeZoom = 3,
    PDFToolModeEraser = 5,
    PDFToolModeAnnotationBegin = 100,
    PDFToolModeHighlight = 101,
    PDFToolModeUnderline = 102,
    PDFToolModeStrikeOut = 103,
    PDFToolModeFreeText = 104,
    PDFToolModeText = 105,
    PDFToolModeCircle = 110,
    PDFToolModeSquare = 111,
    PDFToolModeLine = 112,
    PDFToolModeInk = 120,
    PDFToolModeStamp = 121,
    PDFToolModeAnnotationEnd = 200,
};

// Modes strictly between the two bounds make annotations.
constexpr bool PDFToolModeIsAnnotationTool(int mode)
{
    return mode > PDFToolModeAnnotationBegin && mode < PDFToolModeAnnotationEnd;
}

// The three text markup tools.
constexpr bool PDFToolModeIsMarkupTool(int mode)
{
    return mode == PDFToolModeHighlight || mode == PDFToolModeUnderline || mode == PDFToolModeStrikeOut;
}

// The one name of each tool the user can choose, for the menu item, the bar's button (its
// accessible name and tooltip) and anything else that offers the tool, so a command is called
// the same everywhere. Untranslated (context "PDFToolMode"); null for modes that are no tool.
constexpr const char* PDFToolModeTitle(int mode)
{
    switch (mode) {
    case PDFToolModeSelect:
        return "Select";
    case PDFToolModeHighlight:
        return "Highlight";
    case PDFToolModeUnderline:
        return "Underline";
    case PDFToolModeStrikeOut:
        return "Strikeout";
    case PDFToolModeFreeText:
        return "Text";
    case PDFToolModeText:
        return "Note";
    case PDFToolModeCircle:
        return "Circle";
    case PDFToolModeSquare:
        return "Square";
    case PDFToolModeLine:
        return "Line";
    case PDFToolModeInk:
        return "Ink";
    default:
        return nullptr;
    }
}

class QString;

// The annotation subtype each annotation tool makes (one of the PDFAnnotationSubtype… names), or
// an empty string for a mode that makes none. This and the next read the one table of it.
QString PDFToolModeSubtype(int mode);
// The tool that makes annotations of a subtype, or PDFToolModeAnnotationEnd where none does.
PDFToolMode PDFToolModeForSubtype(const QString& subtype);
