#pragma once

// Digests of the outline model: equal digests mean writing would change nothing but object
// numbers, so a save leaves an outline the file already holds alone.
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/OutlineRead.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <memory>
#include <unordered_map>

namespace zvmu {

// Everything the writer would put into the file for the outline, folded into a digest: equal
// digests mean writing would change nothing but object numbers. Items count by what they hold,
// not by which objects they are, so an item made anew with the same content (the bookmarks folder
// each save attaches) changes nothing; where the file's unread items hang is hashed in place.
class OutlineDigest {
public:
    // With `skipFirst`, as if the root's first item were not there.
    QByteArray of(const PDFOutline* root, const PDFDocumentPrivate* d, bool skipFirst = false)
    {
        return of(root, d->outlineUnread, skipFirst);
    }
    QByteArray of(const PDFOutline* root, const UnreadItems& unread, bool skipFirst = false)
    {
        for (const auto& [item, rest] : unread)
            if (const auto held = item.lock())
                m_unread[held.get()] = rest ? rest->obj : nullptr;
        m_bytes.append(char(root != nullptr));
        if (root)
            add(*root, 0, skipFirst);
        // An unread rest whose item left the model is still written nowhere: it counts too.
        add(m_unread.size());
        // Hashed in one go: feeding the hash field by field cost more than the rest of reading a
        // large outline.
        return QCryptographicHash::hash(m_bytes, QCryptographicHash::Sha256);
    }

private:
    template <typename... T>
    void add(const T&... values)
    {
        (m_bytes.append(reinterpret_cast<const char*>(&values), qsizetype(sizeof values)), ...);
    }
    void addText(const QString& text)
    {
        add(text.size());
        m_bytes.append(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
    }
    void addDestination(const std::shared_ptr<PDFDestination>& dest)
    {
        add(bool(dest));
        // The page's document too: a page that left it is written as no destination, and one
        // that came back (an undone deletion) as its page again.
        if (dest)
            add(quintptr(dest->page().get()), quintptr(dest->page() ? dest->page()->document().get() : nullptr),
                dest->point().x(), dest->point().y(), dest->zoom());
    }
    void add(const PDFOutline& item, int depth, bool skipFirst = false)
    {
        const int first = skipFirst ? 1 : 0;
        add(depth, std::max(item.numberOfChildren() - first, 0), item.isOpen(), item.styleFlags(), item.hasColor());
        addText(item.label());
        double rgb[3];
        item.color(rgb);
        add(rgb[0], rgb[1], rgb[2]);
        addDestination(item.destination());
        const auto action = item.action();
        add(bool(action));
        if (action) {
            addText(action->type());
            if (auto go = std::dynamic_pointer_cast<PDFActionGoTo>(action)) {
                addDestination(go->destination());
            } else if (auto remote = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(action)) {
                addText(remote->url().toString());
                add(remote->pageIndex(), remote->point().x(), remote->point().y());
            } else if (auto url = std::dynamic_pointer_cast<PDFActionURL>(action)) {
                addText(url->url().toString());
            } else if (auto named = std::dynamic_pointer_cast<PDFActionNamed>(action)) {
                addText(named->name());
            } else if (auto opaque = std::dynamic_pointer_cast<PDFActionOpaque>(action)) {
                add(quintptr(opaque->handle().get()));
            }
        }
        const auto rest = m_unread.find(&item);
        add(rest != m_unread.end() ? quintptr(rest->second) : quintptr(0));
        if (rest != m_unread.end())
            m_unread.erase(rest);
        for (int i = first; i < item.numberOfChildren(); ++i)
            add(*item.childAtIndex(i), depth + 1);
    }

    QByteArray m_bytes;
    std::unordered_map<const PDFOutline*, pdf_obj*> m_unread;
};

// The digest of `root` without its first item; empty when it has none.
inline QByteArray restDigestOf(const PDFOutline* root, const UnreadItems& unread)
{
    return root && root->numberOfChildren() > 0 ? OutlineDigest().of(root, unread, true) : QByteArray();
}
inline QByteArray restDigestOf(const PDFOutline* root, const PDFDocumentPrivate* d)
{
    return restDigestOf(root, d->outlineUnread);
}

// What the file's outline now holds: the model whose digests these are.
inline void noteOutlineInFile(PDFDocumentPrivate* d, QByteArray whole, QByteArray rest)
{
    d->outlineDigestInFile = std::move(whole);
    d->outlineRestDigestInFile = std::move(rest);
}

} // namespace zvmu
