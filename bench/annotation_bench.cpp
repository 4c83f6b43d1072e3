// Annotation benchmark: the per-event cost of dragging an annotation (each move regenerates its
// appearance), of adding many annotations, of reading a page's annotations and of writing a file
// full of them. Not a test: run it by hand (see bench/README.md).
#include "BenchTiming.h"
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

std::shared_ptr<PDFAnnotation> makeKind(int i)
{
    const QRectF r(20 + (i % 20) * 28, 20 + (i / 20 % 35) * 21, 24, 18);
    switch (i % 4) {
    case 0: {
        auto a = std::make_shared<PDFAnnotationSquare>(r);
        a->setBorder(PDFBorder(1, kPDFBorderStyleDashed, {2, 1}));
        a->setColor(Qt::red);
        return a;
    }
    case 1: {
        auto a = std::make_shared<PDFAnnotationInk>(r);
        QPainterPath p;
        p.moveTo(2, 2);
        p.cubicTo(8, 16, 16, 2, 22, 16);
        a->addBezierPath(p);
        a->setBorder(PDFBorder(1, kPDFBorderStyleSolid));
        return a;
    }
    case 2: {
        auto a = std::make_shared<PDFAnnotationLine>(r);
        a->setEndPoint(QPointF(24, 18));
        a->setEndLineStyle(kPDFLineStyleOpenArrow);
        return a;
    }
    default: {
        auto a = std::make_shared<PDFAnnotationFreeText>(r);
        a->setContents(QStringLiteral("note %1").arg(i));
        return a;
    }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTemporaryDir tmp;

    auto doc = std::make_shared<PDFDocument>();
    for (int i = 0; i < 4; ++i)
        doc->insertPage(std::make_shared<PDFPage>(), i);

    // 1. Dragging: 500 bounds changes of one square, each regenerating its appearance.
    auto square = std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 80, 60));
    square->setBorder(PDFBorder(2, kPDFBorderStyleDashed, {4, 2}));
    doc->pageAtIndex(0)->addAnnotation(square);
    const double drag = timeMs([&] {
        for (int i = 0; i < 500; ++i)
            square->setBounds(QRectF(100 + i % 200, 100 + i % 150, 80, 60));
    });
    std::printf("%-44s %10.3f ms per move\n", "drag a dashed square", drag / 500);

    // 2. Adding `count` annotations of four kinds over four pages.
    const double add = timeMs([&] {
        for (int i = 0; i < count; ++i)
            doc->pageAtIndex(i % 4)->addAnnotation(makeKind(i));
    });
    std::printf("%-44s %10.3f ms per annotation (%d)\n", "add squares, ink, lines, free text", add / count, count);

    // 3. Writing the file.
    const QString path = tmp.filePath(QStringLiteral("annotations.pdf"));
    const double write = timeMs([&] { doc->writeToFile(path); });
    std::printf("%-44s %10.1f ms\n", "write the file", write);

    // 4. Reading every page's annotations back.
    auto back = PDFDocument::documentWithFile(path);
    size_t read = 0;
    const double load = timeMs([&] {
        for (int i = 0; back && i < back->pageCount(); ++i)
            read += back->pageAtIndex(i)->annotations().size();
    });
    std::printf("%-44s %10.1f ms (%zu annotations)\n", "read the annotations of every page", load, read);

    // 5. Drawing page 1 with its annotations.
    const double draw = timeMs([&] { back->pageAtIndex(0)->imageForBox(kPDFDisplayBoxCropBox, 150.0 / 72.0); });
    std::printf("%-44s %10.1f ms\n", "draw page 1 with annotations at 150 dpi", draw);

    // 6. Drawing each annotation of page 1 on its own, as the overlay does: alone, each loads
    // the page with all its annotations; under one drawing pass the page is loaded once.
    if (back) {
        auto first = back->pageAtIndex(0);
        const auto& list = first->annotations();
        QImage image(612, 792, QImage::Format_ARGB32_Premultiplied);
        const int drawnCount = int(std::min<size_t>(list.size(), 200));
        auto drawEach = [&] {
            QPainter painter(&image);
            for (int i = 0; i < drawnCount; ++i)
                list[size_t(i)]->drawWithBox(kPDFDisplayBoxMediaBox, &painter);
        };
        const double alone = timeMs(drawEach);
        const double underPass = timeMs([&] {
            const PDFPage::AnnotationDrawingPass pass(*first);
            drawEach();
        });
        std::printf("%-44s %10.2f ms per annotation alone, %.2f ms under one pass (%.2fx; %d of %zu on the page)\n",
                    "draw annotations one by one", alone / drawnCount, underPass / drawnCount, underPass / alone,
                    drawnCount, list.size());
    }
    return 0;
}
