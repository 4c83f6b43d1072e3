#include "FuzzCheck.h"

#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFSaveSerialisers.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QRectF kSquareBounds(40, 40, 60, 30);

// Outlines may be deep or loop back on themselves in a damaged file: walked without recursion,
// with a cap on the items visited.
void walkOutline(const std::shared_ptr<PDFOutline>& root)
{
    if (!root)
        return;
    std::vector<std::shared_ptr<PDFOutline>> stack{root};
    int visited = 0;
    while (!stack.empty() && ++visited < 100000) {
        auto item = stack.back();
        stack.pop_back();
        (void)item->label();
        (void)item->destination();
        for (int i = 0; i < item->numberOfChildren(); ++i)
            if (auto child = item->childAtIndex(i))
                stack.push_back(child);
    }
}

// What an annotation draws, alone, over a small copy of its page.
size_t drawing(const PDFAnnotation& annotation, const PDFPage& page)
{
    constexpr qreal kScale = 0.25;
    const QRectF box = page.boundsForBox(kPDFDisplayBoxMediaBox);
    const QSize size = (box.size() * kScale).toSize().boundedTo(QSize(400, 400)).expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(kScale, kScale);
    annotation.drawWithBox(kPDFDisplayBoxMediaBox, &painter);
    painter.end();
    return qHashBits(image.constBits(), size_t(image.sizeInBytes()));
}

// A place as whole points. A damaged file's bounds may lie far beyond what a QRect holds.
QString placeText(const QRectF& r)
{
    auto n = [](qreal v) { return QString::number(v, 'f', 0); };
    return QStringLiteral("%1,%2 %3x%4").arg(n(r.x()), n(r.y()), n(r.width()), n(r.height()));
}

// What a page's annotations are, one line each, in order: kind, place and what they draw. An
// object a save added must not stand in for one the file lacked (a reference to a missing object
// is nothing, before and after): a text box whose appearance named such an object would be drawn
// as what the save added.
QStringList annotationsOf(PDFPage& page)
{
    QStringList lines;
    for (const auto& annotation : page.annotations())
        lines << QStringLiteral("%1 %2 drawing %3")
                     .arg(annotation->type(), placeText(annotation->bounds()))
                     .arg(drawing(*annotation, page), 0, 16);
    return lines;
}

// Reads what a viewer reads of a page; answers its text.
QString walkPage(PDFPage& page)
{
    for (int box = kPDFDisplayBoxMediaBox; box <= kPDFDisplayBoxArtBox; ++box)
        (void)page.boundsForBox(PDFDisplayBox(box));
    (void)page.rotation();
    (void)page.label();
    const QString text = page.string();
    for (const auto& annotation : page.annotations()) {
        (void)annotation->type();
        (void)annotation->bounds();
        (void)annotation->contents();
    }
    (void)page.links();
    (void)page.thumbnailOfSize(QSize(48, 48), kPDFDisplayBoxCropBox);
    return text;
}

bool near(const QRectF& a, const QRectF& b)
{
    const auto close = [](qreal x, qreal y) { return std::abs(x - y) < 0.5; };
    return close(a.left(), b.left()) && close(a.top(), b.top()) && close(a.width(), b.width())
           && close(a.height(), b.height());
}

QString squeezed(QString s, int length = 40)
{
    s.replace('\n', ' ');
    return s.size() > length ? s.left(length) + "…" : s;
}

bool writeBytes(const QByteArray& bytes, const QString& path, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        *reason = QStringLiteral("not written: ") + file.errorString();
        return false;
    }
    return true;
}

// The program's save path in one go: serialise, write beside, check the written file, and where
// the check refuses it, write the document whole, as it was read, and check again.
bool save(PDFDocument& document, const QString& path, QString* reason)
{
    const PDFDocument::WrittenFileCheck check = document.writtenFileCheck();
    const PDFSaveSerialisers serialise = PDFPrepareSaveSerialisers(document);
    if (!serialise.bytes) {
        *reason = QStringLiteral("not prepared: ") + document.error().message;
        return false;
    }
    PDFError error;
    const QByteArray bytes = serialise.bytes(&error, nullptr);
    if (bytes.isEmpty()) {
        *reason = QStringLiteral("not serialised: ") + error.message;
        return false;
    }
    if (!writeBytes(bytes, path, reason))
        return false;
    if (!check || check(path, &error))
        return true;
    *reason = QStringLiteral("written file refused: ") + error.message;
    const QByteArray whole = serialise.wholeFile(&error, nullptr);
    if (whole.isEmpty() || !writeBytes(whole, path, reason))
        return false;
    if (check(path, &error))
        return true;
    *reason = QStringLiteral("written file refused, also whole: ") + error.message;
    return false;
}

// What the program reads of a page: its text, its annotations (kind, place, look) and its label.
struct PageReading {
    QString text;
    QStringList annotations;
    QString label;
};

PageReading readPage(PDFPage& page)
{
    return {walkPage(page), annotationsOf(page), page.label()};
}

// Page `index` of a document read afresh, once saved or as the file was: one line per fault.
QStringList differences(int index, const PageReading& before, PageReading after)
{
    QStringList faults;
    if (index == 0) {
        const qsizetype square = after.annotations.indexOf(QRegularExpression(
            QStringLiteral("^Square %1 .*").arg(QRegularExpression::escape(placeText(kSquareBounds)))));
        if (square >= 0)
            after.annotations.removeAt(square);
    }
    if (after.annotations != before.annotations)
        faults << QStringLiteral("annotation-changed: page %1 showed [%2], after saving [%3]")
                      .arg(index + 1)
                      .arg(squeezed(before.annotations.join(QStringLiteral("; ")), 80),
                           squeezed(after.annotations.join(QStringLiteral("; ")), 80));
    if (after.text != before.text)
        faults << QStringLiteral("text-lost: page %1 read \"%2\", after saving \"%3\"")
                      .arg(index + 1)
                      .arg(squeezed(before.text), squeezed(after.text));
    if (after.label != before.label)
        faults << QStringLiteral("label-changed: page %1 was labelled \"%2\", after saving \"%3\"")
                      .arg(index + 1)
                      .arg(squeezed(before.label), squeezed(after.label));
    return faults;
}

// The document the input makes, opened afresh; null where it does not open.
using Reopen = std::function<std::shared_ptr<PDFDocument>()>;

FuzzOutcome check(const std::shared_ptr<PDFDocument>& document, const FuzzOptions& options, const Reopen& source)
{
    FuzzOutcome outcome;
    if (document->isLocked() && !document->unlockWithPassword(QString())) {
        outcome.kind = FuzzOutcome::Kind::locked;
        return outcome;
    }
    outcome.pages = document->pageCount();
    const int walked = std::min(outcome.pages, options.maxPages);
    // The pages a user looked at before the save: the save must keep the others as well, which
    // the document reads for the first time (if ever) when it writes them.
    const int shown = options.readEveryPageFirst ? walked : std::min(walked, 1);
    for (int i = 0; i < shown; ++i) {
        auto page = document->pageAtIndex(i);
        if (!page) {
            outcome.violations
                << QStringLiteral("page-missing: page %1 of %2 has no object").arg(i + 1).arg(outcome.pages);
            continue;
        }
        (void)readPage(*page);
    }
    (void)document->hasOutline();
    (void)document->firstOutlineTitle();
    walkOutline(document->outlineRoot());

    auto first = document->pageAtIndex(0);
    if (!first) {
        outcome.kind = outcome.violations.isEmpty() ? FuzzOutcome::Kind::saveRefused : FuzzOutcome::Kind::violated;
        outcome.reason = QStringLiteral("no page to annotate");
        return outcome;
    }
    auto square = std::make_shared<PDFAnnotationSquare>(kSquareBounds);
    square->setColor(QColor(255, 0, 0));
    square->setContents(QStringLiteral("fuzz square"));
    first->addAnnotation(square);

    std::unique_ptr<QTemporaryDir> ownDir;
    QString dir = options.tempDir;
    if (dir.isEmpty()) {
        ownDir = std::make_unique<QTemporaryDir>();
        dir = ownDir->path();
    }
    const QString out = dir + QStringLiteral("/saved.pdf");
    QFile::remove(out);
    if (!save(*document, out, &outcome.reason)) {
        outcome.kind = outcome.violations.isEmpty() ? FuzzOutcome::Kind::saveRefused : FuzzOutcome::Kind::violated;
        return outcome;
    }

    // The saved file against the input read afresh, every page as the program reads it.
    PDFError error;
    auto back = PDFDocument::documentWithFile(out, &error);
    auto before = source();
    if (before && before->isLocked())
        before->unlockWithPassword(QString());
    if (!back) {
        outcome.violations << QStringLiteral("reopen: the saved file does not open: ") + error.message;
    } else if (back->isLocked() && !back->unlockWithPassword(QString())) {
        outcome.violations << QStringLiteral("reopen: the saved file is locked");
    } else if (before) {
        if (back->pageCount() != outcome.pages)
            outcome.violations << QStringLiteral("page-count: %1 pages opened, %2 after saving")
                                      .arg(outcome.pages)
                                      .arg(back->pageCount());
        bool found = false;
        if (auto page = back->pageAtIndex(0)) {
            for (const auto& annotation : page->annotations())
                found =
                    found
                    || (annotation->type() == PDFAnnotationSubtypeSquare && near(annotation->bounds(), kSquareBounds));
        }
        if (!found)
            outcome.violations << QStringLiteral("annotation-lost: the new square is not on page 1");
        const int compared = std::min({walked, back->pageCount(), before->pageCount()});
        for (int i = 0; i < compared && found; ++i) {
            auto was = before->pageAtIndex(i);
            auto now = back->pageAtIndex(i);
            if (!was)
                continue;
            const QStringList faults = differences(i, readPage(*was), now ? readPage(*now) : PageReading{});
            if (!faults.isEmpty()) {
                outcome.violations << faults; // one page tells the fault; the rest would repeat it
                break;
            }
        }
    }
    outcome.kind = outcome.violations.isEmpty() ? FuzzOutcome::Kind::saved : FuzzOutcome::Kind::violated;
    return outcome;
}

} // namespace

FuzzOutcome fuzzCheckFile(const QString& path, const FuzzOptions& options)
{
    auto document = std::make_shared<PDFDocument>();
    if (!document->initWithFile(path)) {
        FuzzOutcome outcome;
        outcome.reason = document->error().message;
        if (outcome.reason.isEmpty())
            outcome.violations << QStringLiteral("open: refused without a reason");
        outcome.kind = outcome.violations.isEmpty() ? FuzzOutcome::Kind::notOpened : FuzzOutcome::Kind::violated;
        return outcome;
    }
    return check(document, options, [path] { return PDFDocument::documentWithFile(path); });
}

FuzzOutcome fuzzCheckData(const QByteArray& data, const FuzzOptions& options)
{
    auto document = std::make_shared<PDFDocument>();
    if (!document->initWithData(data)) {
        FuzzOutcome outcome;
        outcome.reason = document->error().message;
        return outcome;
    }
    return check(document, options, [data] { return PDFDocument::documentWithData(data); });
}

QString fuzzKindName(FuzzOutcome::Kind kind)
{
    switch (kind) {
    case FuzzOutcome::Kind::notOpened:
        return QStringLiteral("not-opened");
    case FuzzOutcome::Kind::locked:
        return QStringLiteral("locked");
    case FuzzOutcome::Kind::saveRefused:
        return QStringLiteral("save-refused");
    case FuzzOutcome::Kind::saved:
        return QStringLiteral("saved");
    case FuzzOutcome::Kind::violated:
        return QStringLiteral("violated");
    }
    return {};
}
