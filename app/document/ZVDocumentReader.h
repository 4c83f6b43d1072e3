#pragma once

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class ZVDocument;

// Reads a file into a ZVDocument on a worker thread, so that every window goes on answering
// while a large or damaged file is read (repairing one scans every byte, minutes for gigabytes).
// `done` runs on the main thread, unless the reader was stopped by then, with the document moved to the main thread and read as far as ZVDocument::readFile reads it
// (the caller finishes opening it), or with null and the reason it cannot be read.
//
// Dropping the reader stops it: the read gives up within a buffer and `done` is never called.
// Main thread only.
class ZVDocumentReader {
public:
    using Done = std::function<void(std::shared_ptr<ZVDocument> document, const QString& error)>;

    ZVDocumentReader(const QUrl& url, Done done);
    ~ZVDocumentReader();
    ZVDocumentReader(const ZVDocumentReader&) = delete;
    ZVDocumentReader& operator=(const ZVDocumentReader&) = delete;

    QUrl url() const { return m_url; }

    // Reads still running in the whole process (tests, and the benchmarks' idea of settled).
    static int running();

    struct State {
        // Read by the file's stream for the document's whole life: set only while reading.
        std::shared_ptr<std::atomic<bool>> stopReading = std::make_shared<std::atomic<bool>>(false);
        std::atomic<bool> read{false};
        std::atomic<bool> unwanted{false};
    };

private:
    QUrl m_url;
    std::shared_ptr<State> m_state;
};
