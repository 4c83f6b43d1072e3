/*
 * Opens a copied fixture as a document and brackets changes in explicit undo groups, so the test
 * decides what one undo step is.
 */
#include "EditsTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>

namespace editstest {

Bench::Bench(const QString& fixture)
{
    undo.setGroupsByEvent(false);
    const QString path = folder.filePath(fixture);
    // `document` stays null when the copy fails.
    if (zvtest::copyFixture(fixture, path).isEmpty())
        return;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &delegate);
    if (!document)
        ADD_FAILURE() << "fixture " << fixture.toStdString() << " does not open";
}

void Bench::step(const std::function<void()>& change)
{
    undo.beginUndoGrouping();
    change();
    undo.endUndoGrouping();
}

std::shared_ptr<PDFDocument> Bench::reread()
{
    // Takes the document's current state, so edits not yet saved to the file are included.
    const QByteArray data = document->dataRepresentation();
    return PDFDocument::documentWithData(data);
}

} // namespace editstest
