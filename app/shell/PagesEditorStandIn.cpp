/*
 * Fills a document tab with a centred label and a small toolbar while the pages editor is on, and
 * leaves that mode when the toolbar's button is pressed.
 */
#include "shell/PagesEditorStandIn.h"

#include "VQNotificationCenter.h"
#include "shell/PDFContents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The editor's toolbar: a title and the button back to the document.
class StandInToolbar : public PDFContentsBar {
public:
    using PDFContentsBar::PDFContentsBar;

protected:
    QWidget* loadView() override
    {
        auto* bar = new QWidget;
        bar->setObjectName(QStringLiteral("pagesEditorToolbar"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 2, 8, 2);
        row->addWidget(new QLabel(tr("Pages")));
        row->addStretch(1);
        auto* done = new QPushButton(tr("Done"), bar);
        done->setObjectName(QStringLiteral("closePagesEditor"));
        done->setToolTip(tr("Leave the pages editor and show the document"));
        done->setAccessibleName(tr("Done"));
        connect(done, &QPushButton::clicked, this, [this] {
            // The flag is cleared before the notification goes out, so an observer that asks the
            // tab finds the new mode. With no contents set, the click does nothing.
            if (PDFContents* tab = contents()) {
                tab->storeIsPagesEditingMode(false);
                VQNotificationCenter::post(PDFContents_PagesEditingModeDidChange, tab);
            }
        });
        row->addWidget(done);
        return bar;
    }
};

} // namespace

PagesEditorStandIn::PagesEditorStandIn(QObject* parent)
    : QObject(parent)
    , m_toolbar(std::make_unique<StandInToolbar>())
{
}

PagesEditorStandIn::~PagesEditorStandIn()
{
    // The label is made without a parent, so it is deleted here. If a parent widget has already
    // destroyed it, the QPointer is null and the delete does nothing.
    delete m_view.data();
}

void PagesEditorStandIn::setContents(PDFContents* contents)
{
    m_contents = contents;
    m_toolbar->setContents(contents);
}

QWidget* PagesEditorStandIn::view()
{
    // A label destroyed from outside leaves the pointer null, so the next call makes a fresh one.
    if (!m_view) {
        auto* label = new QLabel(tr("Pages editor"));
        label->setObjectName(QStringLiteral("pagesEditor"));
        label->setAlignment(Qt::AlignCenter);
        m_view = label;
    }
    return m_view;
}
