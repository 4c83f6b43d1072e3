#pragma once

#include "document/ZVDocument.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zvtest {

// Puts `handler` in the place of the documents' save handler for as long as it lives, and the
// one before back after, also when a failed ASSERT leaves the test early.
class ScopedSaveHandler {
public:
    explicit ScopedSaveHandler(ZVDocument::SaveHandler handler);
    ~ScopedSaveHandler();
    ScopedSaveHandler(const ScopedSaveHandler&) = delete;
    ScopedSaveHandler& operator=(const ScopedSaveHandler&) = delete;

private:
    ZVDocument::SaveHandler m_previous;
};

// The same for the handler of saves into another file (ZVDocument::saveInto).
class ScopedSaveIntoHandler {
public:
    explicit ScopedSaveIntoHandler(ZVDocument::SaveIntoHandler handler);
    ~ScopedSaveIntoHandler();
    ScopedSaveIntoHandler(const ScopedSaveIntoHandler&) = delete;
    ScopedSaveIntoHandler& operator=(const ScopedSaveIntoHandler&) = delete;

private:
    ZVDocument::SaveIntoHandler m_previous;
};

// Stands in for the saving service for as long as it lives: remembers each document handed over
// for saving, with its file and change count at that moment, instead of writing it, and takes its
// change count over (sets it to 0) as a queued save does.
class RecordingSaver {
public:
    enum class Mode {
        // As a queued save does: a document without a file is refused.
        likeTheService,
        // Every document is taken, saves into another file too. The real service is made first,
        // so that it cannot put itself in this one's place when something first asks it (views
        // ask it for documents still being saved).
        takesEverySave,
    };
    explicit RecordingSaver(Mode mode = Mode::likeTheService);

    struct Task {
        std::shared_ptr<ZVDocument> document;
        QUrl url;
        qint64 numberOfChanges = 0;
        // Handed over by saveInto(): the service does not compare its target with the document's
        // own file.
        bool intoAnotherFile = false;
    };
    std::vector<Task> tasks;
    // Runs at each document taken, once its task is recorded.
    std::function<void(const Task& task)> onHandOver;

private:
    bool take(const std::shared_ptr<ZVDocument>& document, const QUrl& url, bool intoAnotherFile);

    Mode m_mode;
    ScopedSaveHandler m_handler;
    std::optional<ScopedSaveIntoHandler> m_intoHandler;
};

} // namespace zvtest
