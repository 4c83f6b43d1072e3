#include "shell/ZVSavingWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ZVSavingWindow::ZVSavingWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("savingWindow"));
    setWindowTitle(tr("Saving…"));
    setAccessibleName(tr("Saving…"));

    auto* message = new QLabel(tr("Zelvado quits once these documents are written:"));
    message->setWordWrap(true);
    m_files = new QListWidget;
    m_files->setAccessibleName(tr("Documents being written"));
    m_files->setSelectionMode(QAbstractItemView::NoSelection);
    m_files->setMaximumHeight(120);
    auto* warning = new QLabel(tr("If you quit anyway, the edits still being written are lost. "
                                  "The files keep what was last saved in them."));
    warning->setWordWrap(true);
    m_quitAnyway = new QPushButton(tr("Quit Anyway"));
    m_quitAnyway->setAccessibleName(tr("Quit Anyway"));
    m_quitAnyway->setToolTip(warning->text());
    connect(m_quitAnyway, &QPushButton::clicked, this, &ZVSavingWindow::quitAnywayRequested);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_quitAnyway);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(m_files);
    layout->addWidget(warning);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

void ZVSavingWindow::setFileNames(const QStringList& names)
{
    if (names == fileNames())
        return;
    m_files->clear();
    m_files->addItems(names);
}

QStringList ZVSavingWindow::fileNames() const
{
    QStringList names;
    for (int i = 0; i < m_files->count(); ++i)
        names << m_files->item(i)->text();
    return names;
}
