#pragma once

// The view's layout limits that its parts share (PDFView.cpp, PDFViewLayout.cpp).
namespace pdfviewlayout {

// A document of more pages than this is first laid out with only its first pages read.
inline constexpr int kProvisionalLayoutAbove = 100;
inline constexpr int kProvisionalLayoutPages = 16;
// Pages read on either side of a page gone to while the layout is provisional.
inline constexpr int kProvisionalLayoutReach = 8;
// Steps of scroll bars for arrow keys and wheel lines, in view pixels.
inline constexpr int kLineStep = 40;

} // namespace pdfviewlayout
