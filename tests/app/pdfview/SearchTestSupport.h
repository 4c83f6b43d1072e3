#pragma once

#include "foundation/NotificationCenter.h"
#include "pdfview/PDFViewSearcher.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pdfviewapptest {

// The tab contents as the searcher sees it: a query string property and its change notification.
class QueryContents : public QObject {
public:
    void setQueryString(const QString& query)
    {
        setProperty("queryString", query);
        NotificationCenter::defaultCenter().post(PDFContentsQueryStringDidChangeNotification, this);
    }
};

// Everything the searcher posts for a view, in order, with the rows of each batch.
struct SearchLog {
    struct Entry {
        QString name;
        std::optional<PDFViewSearchIndexRange> range;
    };
    std::vector<Entry> entries;
    std::vector<NotificationCenter::Token> tokens;

    explicit SearchLog(QObject* view)
    {
        for (const char* name : {PDFViewSearchDidBeginNotification, PDFViewSearchDidFindMatchesNotification,
                                 PDFViewSearchDidEndNotification, PDFViewSearchDidCancelNotification})
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, view, [this](const Notification& n) {
                entries.push_back({n.name, PDFViewSearchIndexRange::fromUserInfo(n.userInfo)});
            }));
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto& e : entries)
            out << e.name;
        return out;
    }
    int count(const char* name) const { return int(names().count(QString::fromLatin1(name))); }
    bool ended() const { return count(PDFViewSearchDidEndNotification) > 0; }
};

} // namespace pdfviewapptest
