#include "shell/PDFContents.h"

#include "VQNotificationCenter.h"
#include "document/ZVAlertPresenter.h"
#include "document/ZVDefaults.h"
#include "shell/ShellNotifications.h"
#include "shell/ZVPanelPresenter.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>

namespace {

QString documentName(const QUrl& url)
{
    return url.isEmpty() ? QObject::tr("Untitled") : QFileInfo(url.path()).completeBaseName();
}

} // namespace

PDFContents::PDFContents(const QUrl& url, QObject* parent)
    : ZVContents(parent)
{
    m_primary.hasDocument = true;
    m_primary.url = url;
    setUrl(url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded));
    updateTitle();
}

PDFContents::~PDFContents() = default;

QString PDFContents::nibName() const
{
    return QStringLiteral("PDFContents");
}

QWidget* PDFContents::loadView()
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    m_primaryLabel = new QLabel(view);
    m_primaryLabel->setObjectName(QStringLiteral("primaryPane"));
    m_secondaryLabel = new QLabel(view);
    m_secondaryLabel->setObjectName(QStringLiteral("secondaryPane"));
    for (QLabel* label : {m_primaryLabel, m_secondaryLabel}) {
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        row->addWidget(label, 1);
    }
    updatePaneLabels();
    return view;
}

QUrl PDFContents::paneURL(Pane pane) const
{
    return state(pane).url;
}

bool PDFContents::paneHasDocument(Pane pane) const
{
    return state(pane).hasDocument;
}

void PDFContents::loadSecondaryDocument(const QUrl& url)
{
    m_secondary = PaneState{true, url, 0};
    updateTitle();
    updatePaneLabels();
}

qint64 PDFContents::numberOfChanges(Pane pane) const
{
    return state(pane).hasDocument ? state(pane).changes : 0;
}

void PDFContents::setNumberOfChanges(Pane pane, qint64 changes)
{
    PaneState& s = state(pane);
    if (!s.hasDocument)
        return;
    s.changes = qMax<qint64>(0, changes);
    updateTitle();
}

void PDFContents::setSplitMode(PDFSplitViewMode mode)
{
    m_splitMode = mode;
    if (mode != PDFSplitViewMode::none) {
        m_sidebarHidden = true;
        VQNotificationCenter::post(PDFContents_SidebarVisibilityDidChange, this);
    }
    VQNotificationCenter::post(PDFContents_SplitModeDidChange, this);
    updatePaneLabels();
}

bool PDFContents::hasChangesToPromptUser()
{
    for (Pane pane : {Pane::primary, Pane::secondary}) {
        const PaneState& s = state(pane);
        if (s.hasDocument && s.changes > 0 && (ZVDefaults::savingPrompt() || s.url.isEmpty()))
            return true;
    }
    return false;
}

bool PDFContents::shouldClose()
{
    for (Pane pane : {Pane::primary, Pane::secondary}) {
        PaneState& s = state(pane);
        if (!s.hasDocument || s.changes <= 0)
            continue;
        switch (askAboutClosing(s)) {
        case CloseAnswer::save:
            break; // written when the tab lets the document go
        case CloseAnswer::dontSave:
            s.changes = 0;
            updateTitle();
            break;
        case CloseAnswer::cancel:
            return false;
        }
    }
    return true;
}

PDFContents::CloseAnswer PDFContents::askAboutClosing(PaneState& pane)
{
    if (!ZVDefaults::savingPrompt() && !pane.url.isEmpty())
        return CloseAnswer::save;

    ZVAlert alert;
    alert.messageText = tr("Do you want to save the changes made to the document \"%1\"?").arg(documentName(pane.url));
    alert.informativeText = tr("Your changes will be lost if you don't save them!");
    alert.buttons = {tr("Save"), tr("Cancel"), tr("Don't Save")};
    switch (ZVAlertPresenter::current().runModal(alert)) {
    case 0: {
        if (!pane.url.isEmpty())
            return CloseAnswer::save;
        ZVFilePanel panel;
        panel.allowedFileTypes = {QStringLiteral("pdf"), QStringLiteral("PDF")};
        panel.nameFieldStringValue = documentName(pane.url);
        const QUrl chosen = ZVPanelPresenter::current().runSavePanel(panel);
        if (chosen.isEmpty())
            return CloseAnswer::cancel;
        pane.url = chosen;
        return CloseAnswer::save;
    }
    case 1:
        return CloseAnswer::cancel;
    default:
        return CloseAnswer::dontSave;
    }
}

void PDFContents::destroy(QObject* sender)
{
    // The panes let their documents go here; changed ones go to the saving service with them.
    m_primary = PaneState{};
    m_secondary = PaneState{};
    VQNotificationCenter::removeObserver(this);
    ZVContents::destroy(sender);
}

void PDFContents::updateTitle()
{
    const bool changed = numberOfChanges(Pane::primary) > 0 || numberOfChanges(Pane::secondary) > 0;
    setTitle((changed ? QStringLiteral("* ") : QString()) + documentName(m_primary.url));
}

void PDFContents::updatePaneLabels()
{
    if (!m_primaryLabel)
        return;
    m_primaryLabel->setText(documentName(m_primary.url));
    m_secondaryLabel->setText(m_secondary.hasDocument ? documentName(m_secondary.url) : QString());
    m_secondaryLabel->setVisible(m_splitMode != PDFSplitViewMode::none);
}
