// A selection's quadrilaterals as QtGui's polygons.
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/core/internal/PageParts.h"

std::vector<QPolygonF> PDFSelection::quadsForPage(const PDFPage* page) const
{
    std::vector<QPolygonF> out;
    for (const auto& quad : quadPointsForPage(page))
        out.push_back(QPolygonF({quad[0], quad[1], quad[2], quad[3]}));
    return out;
}
