// Note appearance benchmark: what writing the program's own note look into the file costs. Every
// change of a note draws the look into a small PDF and puts it into the document as the note's
// appearance. Not a test: run it by hand (see bench/README.md).
#include "BenchTiming.h"
#include "annotations/ZVAnnotationClasses.h"
#include "graphics/ZVStartupImages.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ZVRegisterStartupImages();
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir tmp;

    auto doc = std::make_shared<PDFDocument>();
    for (int i = 0; i < 4; ++i)
        doc->insertPage(std::make_shared<PDFPage>(), i);

    // 1. Dragging one note: every move draws its look again.
    auto note = std::make_shared<ZVAnnotationText>(QRectF(100, 100, 24, 24));
    note->setColor(Qt::red);
    doc->pageAtIndex(0)->addAnnotation(note);
    const double drag = timeMs([&] {
        for (int i = 0; i < 200; ++i)
            note->setBounds(QRectF(100 + i % 200, 100 + i % 150, 24, 24));
    });
    std::printf("%-44s %10.3f ms per move\n", "drag a note", drag / 200);

    // 2. Adding `count` notes over four pages.
    const double add = timeMs([&] {
        for (int i = 0; i < count; ++i) {
            auto a = std::make_shared<ZVAnnotationText>(QRectF(20 + (i % 20) * 28, 20 + (i / 20 % 35) * 21, 24, 24));
            a->setColor(QColor::fromHsv(i * 37 % 360, 200, 220));
            doc->pageAtIndex(i % 4)->addAnnotation(a);
        }
    });
    std::printf("%-44s %10.3f ms per note (%d)\n", "add notes", add / count, count);

    // 3. Writing the file.
    const QString path = tmp.filePath(QStringLiteral("notes.pdf"));
    const double write = timeMs([&] { doc->writeToFile(path); });
    std::printf("%-44s %10.1f ms (%lld bytes)\n", "write the file", write, QFileInfo(path).size());
    return 0;
}
