#pragma once

#include "document/ZVDocument.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zvtest {

// Puts `handler` in the place of the documents' handler that `install` sets for as long as it
// lives, and the one before back after, also when a failed ASSERT leaves the test early.
template <class Handler, Handler (*install)(Handler)>
class ScopedHandler {
public:
    explicit ScopedHandler(Handler handler)
        : m_previous(install(std::move(handler)))
    {
    }
    ~ScopedHandler() { install(std::move(m_previous)); }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

private:
    Handler m_previous;
};

// The handler of saves into the document's own file, and that of saves into another one
// (ZVDocument::saveAs).
using ScopedSaveHandler = ScopedHandler<ZVDocument::SaveHandler, &ZVDocument::setSaveHandler>;
using ScopedSaveIntoHandler = ScopedHandler<ZVDocument::SaveIntoHandler, &ZVDocument::setSaveIntoHandler>;

// Stands in for the saving service for as long as it lives: remembers each document handed over
// for saving (by save() or saveAs()), with its file and change count at that moment, instead of writing it, and takes its
// change count over (sets it to 0) as a queued save does.
class RecordingSaver {
public:
    enum class Mode {
        // As a queued save does: a document without a file is refused.
        likeTheService,
        // Every document is taken, one without a file too. The real service is made first,
        // so that it cannot put itself in this one's place when something first asks it (views
        // ask it for documents still being saved).
        takesEverySave,
    };
    explicit RecordingSaver(Mode mode = Mode::likeTheService);

    struct Task {
        std::shared_ptr<ZVDocument> document;
        QUrl url;
        qint64 numberOfChanges = 0;
        // Handed over by saveAs(): the service does not compare its target with the document's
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
    ScopedSaveIntoHandler m_intoHandler;
};

} // namespace zvtest
