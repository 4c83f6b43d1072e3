#pragma once

#include "edits/ZVOutlineTree.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>

class PDFAction;
class PDFDestination;
class PDFOutline;
class ZVPage;

// The document's outline as a two-column tree (title, page label) for the table-of-contents
// tab. It keeps no copy of the tree: every question goes to the PDFOutline items, and an index
// points at its item, so a tree of thousands of items costs nothing until rows are shown. The
// tree may only change through it (the outline edits of app/edits make their changes through
// its insertItem, removeItem, changeItem and moveItem), or a reload after, so that it tells the
// views row by row.
class PDFSidebarOutlineModel : public QAbstractItemModel, public ZVOutlineTree {
    Q_OBJECT
public:
    static constexpr int labelColumn = 0;
    static constexpr int pageColumn = 1;

    using RootProvider = std::function<std::shared_ptr<PDFOutline>()>;
    // An edit typed into a row: the item, its new title and its new 0-based page index.
    using EditHandler =
        std::function<void(const std::shared_ptr<PDFOutline>& item, const QString& label, int pageIndex)>;

    // Rows dropped in the view: the parent they go into (the root for the top level) and the
    // row they go before (-1: after the last child). Answers whether anything was dropped.
    using DropHandler = std::function<bool(const std::shared_ptr<PDFOutline>& parent, int row)>;
    // The only type of a drag: the dragged items stay with the tab, so nothing leaves it.
    static const QString dragType;

    explicit PDFSidebarOutlineModel(RootProvider root, QObject* parent = nullptr);
    void setDropHandler(DropHandler handler) { m_dropHandler = std::move(handler); }

    void setEditHandler(EditHandler handler) { m_editHandler = std::move(handler); }
    // Rows shown for reading only (an outline's preview): not edited or dropped on; a drag of
    // them begins (the tab gives the document's items for them first).
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // The page an item leads to (its destination's, else its go-to action's) when that is a page
    // of ours; an item that leads into another file or to a web address, or whose page has gone,
    // has none.
    static std::shared_ptr<ZVPage> pageOf(const PDFOutline& item);
    static int pageIndexOf(const PDFOutline& item);
    static QString pageLabelOf(const PDFOutline& item);

    std::shared_ptr<PDFOutline> itemAt(const QModelIndex& index) const;
    // Invalid for the root, for null and for an item outside the shown tree.
    QModelIndex indexFor(const PDFOutline* item, int column = labelColumn) const;

    void reload();
    void insertItem(const std::shared_ptr<PDFOutline>& parent, int index,
                    const std::shared_ptr<PDFOutline>& item) override;
    void removeItem(const std::shared_ptr<PDFOutline>& item) override;
    void changeItem(const std::shared_ptr<PDFOutline>& item, const QString& label,
                    const std::shared_ptr<PDFDestination>& destination,
                    const std::shared_ptr<PDFAction>& action) override;
    // Moves the item with its children into `parent` at `index` (counted without the item).
    void moveItem(const std::shared_ptr<PDFOutline>& item, const std::shared_ptr<PDFOutline>& parent,
                  int index) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The columns' names, "Title" and "Page", which assistive technology reads for the columns.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    // Whether the item hangs below the shown root (the model must tell its views).
    bool isShown(const PDFOutline* item) const;
    PDFOutline* parentOrNullForRoot(const PDFOutline* item, const PDFOutline* root) const;

    RootProvider m_root;
    EditHandler m_editHandler;
    DropHandler m_dropHandler;
    bool m_readOnly = false;
};
