#include "shell/NewTabContents.h"

#include "shell/PDFWindowController.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NewTabContents::NewTabContents(QObject* parent)
    : ZVContents(parent)
{
    setTitle(tr("New Tab"));
}

QString NewTabContents::nibName() const
{
    return QStringLiteral("NewTabContents");
}

QWidget* NewTabContents::loadView()
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    auto* hint = new QLabel(tr("Drop a PDF file here, or open one."), view);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    auto* open = new QPushButton(tr("Open…"), view);
    open->setObjectName(QStringLiteral("openButton"));
    column->addWidget(open, 0, Qt::AlignHCenter);
    auto* compress = new QPushButton(tr("Compress…"), view);
    compress->setObjectName(QStringLiteral("compressButton"));
    column->addWidget(compress, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(open, &QPushButton::clicked, this, [this] {
        if (auto* controller = qobject_cast<PDFWindowController*>(windowController()))
            controller->openDocument();
    });
    connect(compress, &QPushButton::clicked, this, [this] {
        if (auto* controller = qobject_cast<PDFWindowController*>(windowController()))
            controller->openCompressTab();
    });
    return view;
}
