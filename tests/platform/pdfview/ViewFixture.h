/*
 * Gives each test a shown PDFView and feeds it documents that are written to a temporary folder
 * and loaded back through PDFDocument, as real files would be. show() goes through open() and
 * hands the result to the view; a test that needs a document without showing it can call open()
 * alone. Pending events are processed after the view is shown and after its document is set, so a
 * test starts from a view that has handled them. The helper classes record opened URLs and count
 * notifications.
 */
#pragma once

#include "TestPDFWriter.h"
#include "TestSupport.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFView.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pdfviewtest {

// Receives what QDesktopServices would open (register it with setUrlHandler).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Counts the notifications of one name posted by one object.
class NotificationCounter {
public:
    // The callback captures this, so a counter has to stay at one address while it observes.
    NotificationCounter(const QString& name, QObject* object)
        : m_token(
            NotificationCenter::defaultCenter().addObserver(name, object, [this](const Notification&) { ++m_count; }))
    {
    }
    int count() const { return m_count; }
    // Answers the count since the last take and starts again: after two posts it gives 2, then 0.
    int take()
    {
        const int n = m_count;
        m_count = 0;
        return n;
    }

private:
    int m_count = 0;
    NotificationCenter::Token m_token;
};

// A view of a given size, shown on the test platform, with a document written for the test.
class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + "/pdfview-XXXXXX");
        ASSERT_TRUE(m_dir->isValid());
        view = std::make_unique<PDFView>();
        view->resize(800, 600);
        view->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // The view goes before the fixture's document reference; left to the member order, the
        // document would be released first.
        view.reset();
        document.reset();
    }

    std::shared_ptr<PDFDocument> open(const std::vector<Page>& pages)
    {
        // The running number gives doc0.pdf, doc1.pdf and so on, so a second open() never
        // overwrites the file behind an earlier document.
        const QString path = writePDFFile(pages, m_dir->path(), QStringLiteral("doc%1.pdf").arg(m_files++));
        PDFError error;
        auto doc = PDFDocument::documentWithFile(path, &error);
        EXPECT_TRUE(doc) << error.message.toStdString();
        return doc;
    }

    void show(const std::vector<Page>& pages)
    {
        document = open(pages);
        // A failed assertion here leaves only show(); the calling test carries on with a null
        // document.
        ASSERT_TRUE(document);
        view->setDocument(document);
        QApplication::processEvents();
    }

    static std::vector<Page> letterPages(int count)
    {
        std::vector<Page> pages(count);
        for (int i = 0; i < count; ++i)
            pages[i].text.push_back({QPointF(72, 700), QStringLiteral("Page %1 heading").arg(i + 1)});
        return pages;
    }

    QWidget* viewport() const { return view->viewport(); }
    QString tempPath() const { return m_dir->path(); }

    std::unique_ptr<PDFView> view;
    std::shared_ptr<PDFDocument> document;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_files = 0;
};

} // namespace pdfviewtest
