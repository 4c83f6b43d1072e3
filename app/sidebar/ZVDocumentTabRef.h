#pragma once

#include "pdfview/ZVDocumentTab.h"

#include <QObject>

#include <memory>

// A weak reference to a document tab: empty once the tab has started to go away.
class ZVDocumentTabRef {
public:
    ZVDocumentTabRef() = default;
    explicit ZVDocumentTabRef(ZVDocumentTab* tab)
        : m_tab(tab)
        , m_object(dynamic_cast<QObject*>(tab))
        , m_life(tab ? tab->lifeToken() : std::weak_ptr<const void>())
    {
    }

    ZVDocumentTab* get() const { return m_life.expired() ? nullptr : m_tab; }
    // The tab as the object of its notifications.
    QObject* object() const { return m_life.expired() ? nullptr : m_object; }

private:
    ZVDocumentTab* m_tab = nullptr;
    QObject* m_object = nullptr;
    std::weak_ptr<const void> m_life;
};
