#pragma once

#include <QPointer>

#include <memory>

class PDFAnnotation;
class PDFPage;
class QObject;
class UndoManager;

// What the view that shows annotations does around their edits: draws them again, selects,
// counts and tells its observers. Called for an edit and for its undo and redo alike.
class ZVAnnotationEditHost {
public:
    virtual ~ZVAnnotationEditHost();
    // Before the annotation leaves its page: an editor holding it ends first.
    virtual void annotationWillBeRemoved(const std::shared_ptr<PDFAnnotation>& annotation) = 0;
    virtual void annotationWasAdded(const std::shared_ptr<PDFAnnotation>& annotation,
                                    const std::shared_ptr<PDFPage>& page) = 0;
    virtual void annotationWasRemoved(const std::shared_ptr<PDFAnnotation>& annotation,
                                      const std::shared_ptr<PDFPage>& page) = 0;
    virtual void annotationWasMoved(const std::shared_ptr<PDFAnnotation>& annotation,
                                    const std::shared_ptr<PDFPage>& from, const std::shared_ptr<PDFPage>& to) = 0;
};

// The annotation edits: added, put back, removed and moved to another page, each registering its
// inverse with the undo manager given (none: not undoable), so an undo can be redone, under the
// names "Add Note", "Delete Annotation" and "Edit Note" (a replayed step keeps its name). The
// host, when given, hears of each; the steps go with `owner` when given. Missing annotations or
// pages make them do nothing. A cheap value: make one per edit. Main thread only.
class ZVAnnotationEdits {
public:
    explicit ZVAnnotationEdits(UndoManager* undo, ZVAnnotationEditHost* host = nullptr, QObject* owner = nullptr);

    // A new annotation: it takes the user's name and the current date as author and date.
    void add(const std::shared_ptr<PDFAnnotation>& annotation, const std::shared_ptr<PDFPage>& page) const;
    // The undo of remove: the very annotation goes back as it was, author and date included.
    void putBack(const std::shared_ptr<PDFAnnotation>& annotation, const std::shared_ptr<PDFPage>& page) const;
    void remove(const std::shared_ptr<PDFAnnotation>& annotation) const;
    void move(const std::shared_ptr<PDFAnnotation>& annotation, const std::shared_ptr<PDFPage>& page) const;

private:
    template <class F>
    void registerUndo(const std::shared_ptr<PDFAnnotation>& annotation, const char* name, F inverse) const;

    UndoManager* m_undo;
    ZVAnnotationEditHost* m_host;
    QPointer<QObject> m_owner;
    bool m_hasOwner;
};
