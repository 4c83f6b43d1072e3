// Opens a one-page document carrying thousands of notes, shows the annotation list and reports
// how long the main thread was busy: showing the tab, measuring every row again after a change
// of width, and adding and removing one annotation.
//
//   sidebar_annotations_bench [--notes N]   (default 5000)

#include "controls/ZVTableView.h"
#include "document/ZVDefaults.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "sidebar/PDFSidebarAnnContents.h"
#include "sidebar/PDFSidebarContainer.h"
#include "sidebar/PDFSidebarController.h"

#include "BenchTab.h"
#include "BenchTiming.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A file of one page and `notes` notes, each with a sentence or two of text.
QByteArray manyNotes(int notes)
{
    // Entry i of this list becomes object i + 1 of the file, so the catalog is 1, the page tree 2
    // and the page 3. The page's slot stays empty until the references to its notes are known.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        {},
    };
    QByteArray annots;
    for (int i = 0; i < notes; ++i) {
        // Notes fill a grid of 25 columns and 34 rows, 22 points apart: note 30 lands at x = 130,
        // y = 42. After 850 notes the grid starts again from the bottom, so later notes lie on top
        // of earlier ones but stay on the page.
        const int x = 20 + (i % 25) * 22, y = 20 + (i / 25 % 34) * 22;
        objects << QByteArray("<< /Type /Annot /Subtype /Text /Rect [%1 %2 %3 %4] /Contents (Note %5: remember to "
                              "check the figures of this paragraph against the table) /T (Reader) >>")
                       .replace("%1", QByteArray::number(x))
                       .replace("%2", QByteArray::number(y))
                       .replace("%3", QByteArray::number(x + 20))
                       .replace("%4", QByteArray::number(y + 20))
                       .replace("%5", QByteArray::number(i));
        // The first three objects are taken, so note i is object 4 + i; another fixed object ahead
        // of the notes would shift this number.
        annots += QByteArray::number(4 + i) + " 0 R ";
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /Annots [" + annots + "] >>";
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, since the cross-reference table needs the byte
        // where "N 0 obj" begins.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // One entry more than there are objects, for the free entry 0 that heads the table: 5000 notes
    // make 5003 objects and 5004 entries.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, here ten digits of offset and ten bytes of fixed text,
    // including the space before the newline.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed.
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    useSettingsIn(folder.path());

    int notes = 5000;
    const QStringList args = app.arguments();
    // Stops one short of the end, so a final --notes without a value is ignored and the default
    // stays.
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--notes")
            notes = args[++i].toInt();
    const QString path = folder.filePath(QStringLiteral("notes.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(manyNotes(notes)) < 0)
        return 1;
    // Flushes what QFile still buffers, so that the document is complete on disk before it is
    // opened by path.
    file.close();

    auto contents = openDocumentTab(path, QSize(1200, 900));

    PDFSidebarAnnContents* tab = nullptr;
    // repaint() paints before it returns, which keeps the painting inside the measured time;
    // update() would only queue it.
    const double showMs = timeMs([&] {
        contents->setSidebarMode(PDFSidebarMode::annotations);
        auto* container = contents->view()->findChild<PDFSidebarContainer*>();
        tab = static_cast<PDFSidebarAnnContents*>(
            container->controller()->tabContents(PDFSidebarController::annotations));
        tab->view();
        tab->tableView()->repaint();
    });
    ZVTableView* table = tab->tableView();
    const double resizeMs = timeMs([&] {
        table->setFixedWidth(table->width() + 80);
        // Runs the work that the new width has posted to the event loop, so that it counts towards
        // this time.
        QApplication::processEvents();
        table->repaint();
    });
    ZVPDFView* view = contents->primaryPDFView();
    const auto page = view->document()->pageAtIndex(0);
    std::shared_ptr<PDFAnnotation> added;
    const double addMs = timeMs([&] {
        added = view->addAnnotationWithType(QStringLiteral("Square"), page, QRectF(300, 300, 40, 40));
        table->repaint();
    });
    const double removeMs = timeMs([&] {
        view->removeAnnotation(added);
        table->repaint();
    });
    // The same edits with the list on another tab: what the view itself costs.
    contents->setSidebarMode(PDFSidebarMode::thumbnails);
    const double viewAddMs =
        timeMs([&] { added = view->addAnnotationWithType(QStringLiteral("Square"), page, QRectF(300, 300, 40, 40)); });
    const double viewRemoveMs = timeMs([&] { view->removeAnnotation(added); });
    std::printf("without the list: add %.1f ms, remove %.1f ms\n", viewAddMs, viewRemoveMs);
    std::printf(
        "%d notes: %d rows; show tab %.1f ms, re-measure on width change %.1f ms, add %.1f ms, remove %.1f ms\n", notes,
        table->numberOfRows(), showMs, resizeMs, addMs, removeMs);
    return 0;
}
