#pragma once

#include "pdfkit/core/PDFError.h"

#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class ZVDocument;

// Reads a file into a ZVDocument on a worker thread, so that every window goes on answering
// while a large or damaged file is read (repairing one scans every byte, minutes for gigabytes).
// `done` runs on the main thread, unless the reader was stopped by then, with the document moved to the main thread and read as far as ZVDocument::readFile reads it
// (the caller finishes opening it), or with null and the PDF layer's reason it cannot be read.
//
// A read may start before anyone waits for it (a file the program was launched with, read while
// its window is made): its answer is kept until `whenRead` or `takeDocument` asks for it.
//
// Dropping the reader stops it: the read gives up within a buffer and `done` is never called.
// Main thread only.
class ZVDocumentReader {
public:
    using Done = std::function<void(std::shared_ptr<ZVDocument> document, const PDFError& error)>;

    ZVDocumentReader(const QUrl& url, Done done);
    // A read with nobody waiting yet.
    explicit ZVDocumentReader(const QUrl& url);
    ~ZVDocumentReader();
    ZVDocumentReader(const ZVDocumentReader&) = delete;
    ZVDocumentReader& operator=(const ZVDocumentReader&) = delete;

    QUrl url() const { return m_url; }

    // Where the answer goes: in a later turn of the event loop, never inside this call.
    void whenRead(Done done);
    // The document, when the read has ended with one and nobody was handed it yet (the worker
    // leaves it here at once, before the event loop hears of it); else null, and the reader goes
    // on as it was.
    std::shared_ptr<ZVDocument> takeDocument();
    // The same, waiting up to `wait` for the read to end first: for a window about to show,
    // which is drawn once with its document rather than empty and then again.
    std::shared_ptr<ZVDocument> takeDocument(std::chrono::milliseconds wait);

    // Reads still running in the whole process (tests, and the benchmarks' idea of settled).
    static int running();

    struct State {
        // Read by the file's stream for the document's whole life: set only while reading.
        std::shared_ptr<std::atomic<bool>> stopReading = std::make_shared<std::atomic<bool>>(false);
        std::atomic<bool> read{false};
        std::atomic<bool> unwanted{false};
        // Main thread only: who waits.
        Done done;
        // The answer, left by the worker as soon as it has one, and taken once.
        std::mutex answerMutex;
        std::condition_variable answeredChanged;
        bool answered = false;
        bool answerTaken = false;
        std::shared_ptr<ZVDocument> document;
        PDFError error;
    };

private:
    QUrl m_url;
    std::shared_ptr<State> m_state;
};
