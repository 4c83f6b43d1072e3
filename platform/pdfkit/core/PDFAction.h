#pragma once

#include <QPointF>
#include <QString>
#include <QUrl>

#include <memory>

class PDFDestination;

// An action attached to an outline item or a link. The kinds the program acts on have their
// own classes; anything else read from a file is kept opaque so writing puts it back unchanged.
class PDFAction {
public:
    virtual ~PDFAction() = default;
    // "GoTo", "RemoteGoTo", "URL", "Named" or the PDF /S name of an opaque action.
    virtual QString type() const = 0;
    virtual std::shared_ptr<PDFAction> clone() const = 0;
};

class PDFActionGoTo : public PDFAction {
public:
    explicit PDFActionGoTo(std::shared_ptr<PDFDestination> destination)
        : m_destination(std::move(destination))
    {
    }
    QString type() const override { return QStringLiteral("GoTo"); }
    std::shared_ptr<PDFAction> clone() const override;
    std::shared_ptr<PDFDestination> destination() const { return m_destination; }
    void setDestination(std::shared_ptr<PDFDestination> d) { m_destination = std::move(d); }

private:
    std::shared_ptr<PDFDestination> m_destination;
};

// Go to a page of another file. The page index is 0-based; the point is in that page's space.
class PDFActionRemoteGoTo : public PDFAction {
public:
    PDFActionRemoteGoTo(int pageIndex, QPointF point, QUrl url)
        : m_pageIndex(pageIndex)
        , m_point(point)
        , m_url(std::move(url))
    {
    }
    QString type() const override { return QStringLiteral("RemoteGoTo"); }
    std::shared_ptr<PDFAction> clone() const override;
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index) { m_pageIndex = index; }
    QPointF point() const { return m_point; }
    void setPoint(QPointF p) { m_point = p; }
    QUrl url() const { return m_url; }
    void setURL(const QUrl& url) { m_url = url; }

private:
    int m_pageIndex = 0;
    QPointF m_point;
    QUrl m_url;
};

class PDFActionURL : public PDFAction {
public:
    explicit PDFActionURL(QUrl url)
        : m_url(std::move(url))
    {
    }
    QString type() const override { return QStringLiteral("URL"); }
    std::shared_ptr<PDFAction> clone() const override;
    QUrl url() const { return m_url; }
    void setURL(const QUrl& url) { m_url = url; }

private:
    QUrl m_url;
};

// A named action (/S /Named), e.g. "NextPage".
class PDFActionNamed : public PDFAction {
public:
    explicit PDFActionNamed(QString name)
        : m_name(std::move(name))
    {
    }
    QString type() const override { return QStringLiteral("Named"); }
    std::shared_ptr<PDFAction> clone() const override;
    QString name() const { return m_name; }

private:
    QString m_name;
};

// Any other action read from a file (JavaScript, Launch, SubmitForm, ...). It keeps the file's
// own action object, so writing puts it back unchanged (copied when written into another
// document).
class PDFActionOpaque : public PDFAction {
public:
    PDFActionOpaque(QString subtype, std::shared_ptr<void> handle)
        : m_subtype(std::move(subtype))
        , m_handle(std::move(handle))
    {
    }
    QString type() const override { return m_subtype; }
    std::shared_ptr<PDFAction> clone() const override;
    // Internal: the layer's reference to the PDF object.
    const std::shared_ptr<void>& handle() const { return m_handle; }

private:
    QString m_subtype;
    std::shared_ptr<void> m_handle;
};
