#pragma once

#include "edits/ZVOutlineTree.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class PDFDocument;
class QObject;
class UndoManager;

// The outline edits of a document: items added, removed, changed and moved, each registering its
// inverse with the undo manager given (none: not undoable), so an undo can be redone. An edit of
// the user, however many items it touches, ends with finish(), which makes it one change of the
// document (ZVEditCounting; its undo takes the change back) and names the step.
//
// The tree makes the changes (ZVOutlineTree::plain() when none is given). The steps are
// registered under `owner` when there is one, so they go with it (a tree that is a table of
// contents goes with its owner), and otherwise under the document; either way they are skipped
// once the document has gone. A cheap value: make one per edit. Main thread only.
class ZVOutlineEdits {
public:
    ZVOutlineEdits(const std::shared_ptr<PDFDocument>& document, UndoManager* undo, ZVOutlineTree* tree = nullptr,
                   QObject* owner = nullptr);

    void insertItem(const std::shared_ptr<PDFOutline>& parent, int index,
                    const std::shared_ptr<PDFOutline>& item) const;
    void removeItem(const std::shared_ptr<PDFOutline>& item) const;
    void changeItem(const std::shared_ptr<PDFOutline>& item, const QString& label,
                    const std::shared_ptr<PDFDestination>& destination, const std::shared_ptr<PDFAction>& action) const;
    void moveItem(const std::shared_ptr<PDFOutline>& item, const std::shared_ptr<PDFOutline>& parent, int index) const;
    void finish(const QString& actionName) const;

private:
    void registerUndo(std::function<void(const ZVOutlineEdits&)> inverse) const;

    std::weak_ptr<PDFDocument> m_document;
    UndoManager* m_undo;
    ZVOutlineTree* m_tree;
    QPointer<QObject> m_owner;
    bool m_hasOwner;
};
