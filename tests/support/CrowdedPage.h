#pragma once

#include "PdfAssembly.h"

#include <QByteArray>
#include <QRectF>

#include <vector>

// A page crowded with annotations, for the tests and benchmarks of editing one among thousands.
// Header only, so that the benchmarks need no test library.
namespace zvtest {

// Where annotation `i` of crowdedPage sits (page space): 18 points square, in rows 22 points
// apart that cover the page, 25 to a row and 34 rows before they start over.
inline QRectF crowdedPageRect(int i)
{
    return QRectF(20 + (i % 25) * 22, 20 + (i / 25 % 34) * 22, 18, 18);
}

// One Letter page of `count` annotations of the kinds a marked-up page holds (notes, boxes,
// circles, text boxes and highlights, in turn), without looks of their own, as many tools write
// them; drawn over `contents` (a content stream of graphics, none when empty).
inline QByteArray crowdedPage(int count, const QByteArray& contents = QByteArray())
{
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        {},
    };
    QByteArray annots;
    for (int i = 0; i < count; ++i) {
        const QRectF r = crowdedPageRect(i);
        const QByteArray x0 = QByteArray::number(r.left()), y0 = QByteArray::number(r.top());
        const QByteArray x1 = QByteArray::number(r.right()), y1 = QByteArray::number(r.bottom());
        const QByteArray rect = "/Rect [" + x0 + ' ' + y0 + ' ' + x1 + ' ' + y1 + ']';
        const QByteArray n = QByteArray::number(i);
        QByteArray annot;
        switch (i % 5) {
        case 0:
            annot = "/Subtype /Text " + rect + " /Contents (Note " + n + ": check this paragraph) /T (Reader)";
            break;
        case 1:
            annot = "/Subtype /Square " + rect + " /C [1 0 0] /BS << /W 1 >>";
            break;
        case 2:
            annot = "/Subtype /Circle " + rect + " /C [0 0 1] /BS << /W 1 >>";
            break;
        case 3:
            annot = "/Subtype /FreeText " + rect + " /Contents (Box " + n + ") /DA (0 g /Helv 8 Tf)";
            break;
        default:
            annot = "/Subtype /Highlight " + rect + " /C [1 1 0] /QuadPoints [" + x0 + ' ' + y1 + ' ' + x1 + ' ' + y1
                    + ' ' + x0 + ' ' + y0 + ' ' + x1 + ' ' + y0 + ']';
            break;
        }
        objects.push_back("<< /Type /Annot " + annot + " >>");
        annots += QByteArray::number(4 + i) + " 0 R ";
    }
    QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "]";
    if (!contents.isEmpty()) {
        page += " /Contents " + QByteArray::number(objects.size() + 1) + " 0 R";
        objects.push_back("<< /Length " + QByteArray::number(contents.size()) + " >>\nstream\n" + contents
                          + "\nendstream");
    }
    objects[2] = page + " >>";
    return assemblePDF(objects);
}

} // namespace zvtest
