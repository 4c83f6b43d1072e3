#pragma once

#include <QString>

// The search text of a document tab changed; each of its views' searchers then reads the tab's
// "queryString" property. The tab posts it (through VQNotificationCenter, the tab as object);
// the name lives here so that the views' layer does not depend on the tabs'.
inline constexpr char PDFContentsQueryStringDidChangeNotification[] = "PDFContents_QueryStringDidChange";
inline const QString PDFContents_QueryStringDidChange =
    QString::fromLatin1(PDFContentsQueryStringDidChangeNotification);
