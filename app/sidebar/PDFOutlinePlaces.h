#pragma once

#include <QtGlobal>

#include <limits>
#include <map>
#include <memory>
#include <vector>

class PDFDocument;
class PDFOutline;
class ZVPDFView;

// Where the items of a document's outline lead, page by page, for finding the section being
// read. Read once from the outline; the table of contents reads it again when the outline or the
// pages change.
class PDFOutlinePlaces {
public:
    explicit PDFOutlinePlaces(PDFDocument& document);

    // The item of the section that holds `pageY` (page space, growing upwards) on the page: the
    // last one whose place is at or above it, items naming no height counting as the page's top;
    // with none there, the last item of the nearest page before that has one. Without `pageY`,
    // the page's last item.
    std::shared_ptr<PDFOutline> itemAt(int pageIndex, qreal pageY = -std::numeric_limits<qreal>::infinity()) const;

    // The item of the section being read in the view: the last heading at or above the line
    // read on the current page. That line is the view's top lowered past the blank margin above
    // a page's first heading (a sixth of the page, at most a third of the view); in a view that
    // scrolls no further down it is the view's bottom, so the headings of the document's last
    // screen are reached too.
    std::shared_ptr<PDFOutline> itemBeingRead(const ZVPDFView& view) const;

private:
    struct Place {
        qreal y;
        std::weak_ptr<PDFOutline> item;
    };
    // Each page's places from its top down; places of one height in the outline's order.
    std::map<int, std::vector<Place>> m_pages;
};
