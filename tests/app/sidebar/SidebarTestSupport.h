#pragma once

#include "shell/PDFContents.h"
#include "sidebar/PDFSidebarController.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

class ZVTableView;

namespace sidebartest {

// A document tab of its own window, shown, with its document read and its sidebar built.
class SidebarTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A copy of the fixture in the test's folder (on a file system that keeps extended attributes).
    QString copyOf(const QString& source, const QString& name);
    // Opens the file in a new tab; the tab shows its sidebar on `tab`.
    PDFContents* openTab(const QString& path, int tab = PDFSidebarController::thumbnails);

    PDFSidebarController* sidebar() const;
    ZVDocument* document() const;
    // Clicks the middle of a row of the list (scrolled into view first).
    static void clickRow(ZVTableView* table, int row);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PDFContents> contents;
};

} // namespace sidebartest
