#include "shell/ZVSavingWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ZVSavingWindow::ZVSavingWindow(QWidget* parent, Purpose purpose)
    : QWidget(parent, Qt::Dialog)
    , m_purpose(purpose)
{
    const bool quitting = purpose == Purpose::quit;
    setObjectName(QStringLiteral("savingWindow"));
    setWindowTitle(tr("Saving…"));
    setAccessibleName(tr("Saving…"));

    auto* message = new QLabel(quitting ? tr("Zelvado quits once these documents are written:")
                                        : tr("The tab closes once these documents are written:"));
    message->setWordWrap(true);
    m_files = new QListWidget;
    m_files->setAccessibleName(tr("Documents being written"));
    m_files->setSelectionMode(QAbstractItemView::NoSelection);
    m_files->setMaximumHeight(120);
    auto* warning = new QLabel(quitting ? tr("If you quit anyway, the edits still being written are lost. "
                                             "The files keep what was last saved in them.")
                                        : tr("Keep Open leaves the tab open while they are written."));
    warning->setWordWrap(true);
    const QString buttonTitle = quitting ? tr("Quit Anyway") : tr("Keep Open");
    m_quitAnyway = new QPushButton(buttonTitle);
    m_quitAnyway->setAccessibleName(buttonTitle);
    m_quitAnyway->setToolTip(warning->text());
    connect(m_quitAnyway, &QPushButton::clicked, this,
            quitting ? &ZVSavingWindow::quitAnywayRequested : &ZVSavingWindow::keepOpenRequested);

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
