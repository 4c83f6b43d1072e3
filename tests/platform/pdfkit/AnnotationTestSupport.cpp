/*
 * Builds blank documents, sends documents through a file, and compares and prints property values
 * for the annotation tests. Values travel as QVariant, so one comparison serves every property:
 * sameValue picks a rule by the stored type, with tolerances for numbers and colours that pass
 * through text in a file, and falls back to plain equality. describe turns the same values into
 * text for failure messages. A property type that needs a tolerance of its own wants a branch in
 * sameValue, and one in describe if QVariant cannot turn it into a string.
 */
#include "AnnotationTestSupport.h"

#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFBorder.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainterPath>
#include <QPointF>
#include <QProcess>
#include <QRectF>

#include <cmath>

namespace annottest {

std::shared_ptr<PDFDocument> blankDocument(int pages)
{
    auto doc = std::make_shared<PDFDocument>();
    for (int i = 0; i < pages; ++i)
        doc->insertPage(std::make_shared<PDFPage>(), i);
    return doc;
}

// Null when the write fails, in which case the caller can still ask doc for its error. The result
// is read from the file and is a separate document from doc.
std::shared_ptr<PDFDocument> saveAndReopen(const std::shared_ptr<PDFDocument>& doc, const QString& path)
{
    if (!doc->writeToFile(path))
        return nullptr;
    return PDFDocument::documentWithFile(path);
}

namespace {
bool near(qreal a, qreal b)
{
    // The tolerance is a thousandth of a, but at least 0.001: 600 may be off by 0.6, while 0.5 may
    // be off by 0.001. It is scaled by a alone, so callers pass the expected value first.
    return std::abs(a - b) < 1e-3 * std::max<qreal>(1, std::abs(a));
}
} // namespace

bool sameValue(const QVariant& a, const QVariant& b)
{
    // A missing value equals only another missing value, never an empty or zero one.
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    // Different types still match when both convert to numbers, such as an int 3 and a double 3.0;
    // anything else is unequal.
    if (a.metaType() != b.metaType()) {
        bool ok1 = false, ok2 = false;
        const qreal x = a.toReal(&ok1), y = b.toReal(&ok2);
        return ok1 && ok2 && near(x, y);
    }
    const QMetaType t = a.metaType();
    if (t == QMetaType::fromType<QRectF>()) {
        const QRectF r = a.toRectF(), s = b.toRectF();
        return near(r.x(), s.x()) && near(r.y(), s.y()) && near(r.width(), s.width()) && near(r.height(), s.height());
    }
    if (t == QMetaType::fromType<QPointF>())
        return near(a.toPointF().x(), b.toPointF().x()) && near(a.toPointF().y(), b.toPointF().y());
    if (t == QMetaType::fromType<double>() || t == QMetaType::fromType<float>())
        return near(a.toReal(), b.toReal());
    if (t == QMetaType::fromType<QColor>()) {
        // One step of 255 is allowed per component, because a colour stored as rounded fractions
        // can come back a step off.
        const QColor c = a.value<QColor>().toRgb(), d = b.value<QColor>().toRgb();
        return std::abs(c.red() - d.red()) <= 1 && std::abs(c.green() - d.green()) <= 1
               && std::abs(c.blue() - d.blue()) <= 1 && std::abs(c.alpha() - d.alpha()) <= 1;
    }
    if (t == QMetaType::fromType<QFont>())
        return a.value<QFont>().family() == b.value<QFont>().family()
               && near(a.value<QFont>().pointSizeF(), b.value<QFont>().pointSizeF());
    if (t == QMetaType::fromType<PDFBorder>()) {
        const PDFBorder x = a.value<PDFBorder>(), y = b.value<PDFBorder>();
        // The sizes are checked before the loop, which indexes both patterns by the length of the
        // first.
        if (!near(x.lineWidth(), y.lineWidth()) || x.style() != y.style()
            || x.dashPattern().size() != y.dashPattern().size())
            return false;
        for (qsizetype i = 0; i < x.dashPattern().size(); ++i)
            if (!near(x.dashPattern()[i], y.dashPattern()[i]))
                return false;
        return true;
    }
    if (t == QMetaType::fromType<QList<QPointF>>()) {
        const auto p = a.value<QList<QPointF>>(), q = b.value<QList<QPointF>>();
        if (p.size() != q.size())
            return false;
        for (qsizetype i = 0; i < p.size(); ++i)
            if (!sameValue(p[i], q[i]))
                return false;
        return true;
    }
    if (t == QMetaType::fromType<QList<QPainterPath>>()) {
        const auto p = a.value<QList<QPainterPath>>(), q = b.value<QList<QPainterPath>>();
        if (p.size() != q.size())
            return false;
        for (qsizetype i = 0; i < p.size(); ++i) {
            // Compares the flattened outlines vertex by vertex, which suits straight segments. A
            // curve and its stored points may differ in vertex count, so the curved ink test
            // measures distance instead.
            const auto pp = p[i].toFillPolygon(), qq = q[i].toFillPolygon();
            if (pp.size() != qq.size())
                return false;
            for (qsizetype k = 0; k < pp.size(); ++k)
                if (!sameValue(pp[k], qq[k]))
                    return false;
        }
        return true;
    }
    // Compares instants, so the time zone plays no part and fractions of a second are dropped.
    if (t == QMetaType::fromType<QDateTime>())
        return a.toDateTime().toSecsSinceEpoch() == b.toDateTime().toSecsSinceEpoch();
    // Strings, integers and booleans of equal type end up here and must match exactly.
    return a == b;
}

QString describe(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("<none>");
    if (v.metaType() == QMetaType::fromType<QRectF>()) {
        const QRectF r = v.toRectF();
        return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    if (v.metaType() == QMetaType::fromType<QPointF>())
        return QStringLiteral("(%1, %2)").arg(v.toPointF().x()).arg(v.toPointF().y());
    if (v.metaType() == QMetaType::fromType<QColor>())
        return v.value<QColor>().name(QColor::HexArgb);
    if (v.metaType() == QMetaType::fromType<PDFBorder>()) {
        const PDFBorder b = v.value<PDFBorder>();
        QStringList dash;
        for (qreal d : b.dashPattern())
            dash << QString::number(d);
        return QStringLiteral("border(%1, %2, [%3])").arg(b.lineWidth()).arg(b.style()).arg(dash.join(' '));
    }
    if (v.metaType() == QMetaType::fromType<QFont>())
        return QStringLiteral("font(%1, %2)").arg(v.value<QFont>().family()).arg(v.value<QFont>().pointSizeF());
    if (v.metaType() == QMetaType::fromType<QList<QPointF>>()) {
        QStringList s;
        for (QPointF p : v.value<QList<QPointF>>())
            s << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
        return s.join(' ');
    }
    // Types that QVariant cannot convert, such as a list of painter paths, print as an empty
    // string.
    return v.toString();
}

} // namespace annottest
