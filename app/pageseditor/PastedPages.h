#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

class PDFDocument;
class PDFPage;
class QThreadPool;

// The pages a paste puts in: the document read from the pasted PDF and its page objects, all
// made on a worker, since reading thousands of pages would hold the window for a good part of a
// second. The document then belongs to the main thread, where its pages are inserted.
struct PastedPages {
    std::shared_ptr<PDFDocument> source;
    std::vector<std::shared_ptr<PDFPage>> pages;

    // On a worker: opens the PDF bytes and makes an object of the program's page class for each
    // of its pages, then takes the pages out of the document (which keeps what they are made of):
    // they are in no document when they come. Empty when the bytes are no PDF.
    static PastedPages read(const QByteArray& pdf);

    // Hands what is left of the pages and their document to `worker` to let go: a document read
    // for thousands of pages takes tens of milliseconds to free. Leaves this empty. Main thread.
    void letGoOn(QThreadPool& worker);
};
