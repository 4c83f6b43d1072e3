#pragma once

#include <QString>

#include <memory>
#include <vector>

class PDFAction;
class PDFDestination;
class PDFDocument;

// One item of a document's outline. The document reads its outline into a tree of these
// when it is first asked for it, and writes the whole tree back when it writes the file.
// The root item of a document has no label and is not shown.
class PDFOutline : public std::enable_shared_from_this<PDFOutline> {
public:
    PDFOutline() = default;
    virtual ~PDFOutline();
    PDFOutline(const PDFOutline&) = delete;
    PDFOutline& operator=(const PDFOutline&) = delete;

    static std::shared_ptr<PDFOutline> create() { return std::make_shared<PDFOutline>(); }

    // The document whose outline this item belongs to (through its root), if any.
    std::shared_ptr<PDFDocument> document() const;

    QString label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }

    std::shared_ptr<PDFDestination> destination() const { return m_destination; }
    void setDestination(std::shared_ptr<PDFDestination> destination) { m_destination = std::move(destination); }

    std::shared_ptr<PDFAction> action() const { return m_action; }
    void setAction(std::shared_ptr<PDFAction> action) { m_action = std::move(action); }

    // Where choosing the item leads in its own document: its destination, else the destination
    // of its go-to action (files made with LaTeX or Distiller give their items only that, often
    // through a named destination the reader resolved). Null when it leads nowhere here: no
    // target, a page that is gone, another file, a web address or any other action.
    std::shared_ptr<PDFDestination> targetDestination() const;

    std::shared_ptr<PDFOutline> parent() const { return m_parent.lock(); }
    int numberOfChildren() const { return int(m_children.size()); }
    // Null when the index is out of range.
    std::shared_ptr<PDFOutline> childAtIndex(int index) const;
    // Index of this item among its parent's children; -1 without a parent.
    int index() const;

    // Inserts `child` at `index` (clamped to 0...numberOfChildren). A child that still has a
    // parent is removed from it first; an item cannot become its own ancestor (ignored).
    void insertChild(const std::shared_ptr<PDFOutline>& child, int index);
    void removeFromParent();

    bool isOpen() const { return m_isOpen; }
    void setIsOpen(bool open) { m_isOpen = open; }

    // Text colour (/C, three components 0...1) and style flags (/F: 1 italic, 2 bold) read
    // from the file; kept so that writing does not lose them.
    bool hasColor() const { return m_hasColor; }
    void color(double rgb[3]) const
    {
        for (int i = 0; i < 3; ++i)
            rgb[i] = m_color[i];
    }
    void setColor(const double rgb[3])
    {
        m_hasColor = true;
        for (int i = 0; i < 3; ++i)
            m_color[i] = rgb[i];
    }
    int styleFlags() const { return m_flags; }
    void setStyleFlags(int flags) { m_flags = flags; }

private:
    friend class PDFDocument;
    QString m_label;
    std::shared_ptr<PDFDestination> m_destination;
    std::shared_ptr<PDFAction> m_action;
    std::weak_ptr<PDFOutline> m_parent;
    std::vector<std::shared_ptr<PDFOutline>> m_children;
    std::weak_ptr<PDFDocument> m_document; // set on the root only
    bool m_isOpen = false;
    bool m_hasColor = false;
    double m_color[3] = {0, 0, 0};
    int m_flags = 0;
};
