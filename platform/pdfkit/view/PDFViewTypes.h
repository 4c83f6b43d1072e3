#pragma once

#include <QFlags>

// How the view arranges pages. The raw values are stored in files and settings; keep them.
enum PDFDisplayMode : int {
    kPDFDisplaySinglePage = 0,
    kPDFDisplaySinglePageContinuous = 1,
    kPDFDisplayTwoUp = 2,
    kPDFDisplayTwoUpContinuous = 3,
};

inline bool PDFDisplayModeIsContinuous(PDFDisplayMode mode)
{
    return mode == kPDFDisplaySinglePageContinuous || mode == kPDFDisplayTwoUpContinuous;
}

inline bool PDFDisplayModeIsTwoUp(PDFDisplayMode mode)
{
    return mode == kPDFDisplayTwoUp || mode == kPDFDisplayTwoUpContinuous;
}

// What lies under a point of the view, as a set of bits.
enum PDFAreaOfInterestFlag : int {
    kPDFNoArea = 0,
    kPDFPageArea = 1 << 0,
    kPDFTextArea = 1 << 1,
    kPDFAnnotationArea = 1 << 2,
    kPDFLinkArea = 1 << 3,
    kPDFControlArea = 1 << 4,
    kPDFTextFieldArea = 1 << 5,
    kPDFIconArea = 1 << 6,
    kPDFPopupArea = 1 << 7,
    kPDFImageArea = 1 << 8,
};
using PDFAreaOfInterest = int;

// Notifications the view posts on NotificationCenter::defaultCenter(), object the view.
inline constexpr char PDFViewDocumentChangedNotification[] = "PDFViewDocumentChanged";
inline constexpr char PDFViewPageChangedNotification[] = "PDFViewPageChanged";
inline constexpr char PDFViewScaleChangedNotification[] = "PDFViewScaleChanged";
inline constexpr char PDFViewSelectionChangedNotification[] = "PDFViewSelectionChanged";
inline constexpr char PDFViewChangedHistoryNotification[] = "PDFViewChangedHistory";
inline constexpr char PDFViewDisplayModeChangedNotification[] = "PDFViewDisplayModeChanged";
inline constexpr char PDFViewDisplayBoxChangedNotification[] = "PDFViewDisplayBoxChanged";
inline constexpr char PDFViewVisiblePagesChangedNotification[] = "PDFViewVisiblePagesChanged";
// Every page is laid out after a provisional layout (PDFView::isLayoutProvisional).
inline constexpr char PDFViewPagesLaidOutNotification[] = "PDFViewPagesLaidOut";
