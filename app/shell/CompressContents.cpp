#include "shell/CompressContents.h"

#include "shell/PDFWindowController.h"

#include <QLabel>
#include <QVBoxLayout>

CompressContents::CompressContents(QObject* parent)
    : ZVContents(parent)
{
    TabContents::setTitle(QStringLiteral("Compress"));
}

QString CompressContents::nibName() const
{
    return QStringLiteral("CompressContents");
}

PDFWindowController* CompressContents::windowController() const
{
    return qobject_cast<PDFWindowController*>(ZVContents::windowController());
}

QWidget* CompressContents::loadView()
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    auto* label = new QLabel(tr("Compress"), view);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    return view;
}
