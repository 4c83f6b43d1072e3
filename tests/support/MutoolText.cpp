#include "MutoolText.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace zvtest {

namespace {

QRectF boxOf(const QXmlStreamAttributes& attributes, const char* name)
{
    const QStringList box = attributes.value(QLatin1String(name)).toString().split(QLatin1Char(' '));
    if (box.size() != 4)
        return {};
    return QRectF(QPointF(box[0].toDouble(), box[1].toDouble()), QPointF(box[2].toDouble(), box[3].toDouble()));
}

// A character's box from its quad ("x0 y0 x1 y1 x2 y2 x3 y3"), which older mutool writes in
// place of a bbox.
QRectF quadBox(const QXmlStreamAttributes& attributes)
{
    const QStringList quad = attributes.value(QLatin1String("quad")).toString().split(QLatin1Char(' '));
    if (quad.size() != 8)
        return boxOf(attributes, "bbox");
    QRectF box;
    for (int i = 0; i < 8; i += 2)
        box |= QRectF(QPointF(quad[i].toDouble(), quad[i + 1].toDouble()), QSizeF(1e-9, 1e-9));
    return box;
}

} // namespace

std::vector<MutoolLine> mutoolLines(const QString& pdf, int pageNumber)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page.xml"));
    if (runTool(QStringLiteral("mutool"), {"draw", "-q", "-F", "stext", "-o", out, pdf, QString::number(pageNumber)})
        != 0)
        return {};
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<MutoolLine> lines;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("line")) {
            MutoolLine line;
            line.direction = reader.attributes().value(QLatin1String("dir")).toString();
            line.bounds = boxOf(reader.attributes(), "bbox");
            lines.push_back(line);
        } else if (reader.name() == QLatin1String("char") && !lines.empty()) {
            lines.back().text += reader.attributes().value(QLatin1String("c")).toString();
            lines.back().charBounds.push_back(quadBox(reader.attributes()));
            lines.back().charOrigins.emplace_back(reader.attributes().value(QLatin1String("x")).toDouble(),
                                                  reader.attributes().value(QLatin1String("y")).toDouble());
        }
    }
    return lines;
}

} // namespace zvtest
