/*
 * Builds the surroundings of a picker test and takes them down again: a temporary folder, a
 * service with most launch steps emptied, and a shown window with a loaded document and a button.
 * Questions and file panels are answered by presenters that install themselves when constructed
 * and put the former one back when destroyed, so nested ones must end in reverse order. For checks
 * on the file, addSelected() changes the document, save() writes it, and savedAnnotation() reads
 * the file at `path`, in that order.
 */
#include "PickerWindowSupport.h"

#include "QpdfObjects.h"
#include "TestSupport.h"

#include "app/SaveThroughService.h"
#include "document/ZVAlertPresenter.h"
#include "document/ZVDefaults.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "theme/ZVThemeProvider.h"

#include <QFile>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

namespace pickertest {

namespace {

// Closing windows answers "Don't Save" to any question.
class DontSave : public ZVAlertPresenter {
public:
    DontSave()
        : m_previous(ZVAlertPresenter::setCurrent(this))
    {
    }
    ~DontSave() override { ZVAlertPresenter::setCurrent(m_previous); }
    int runModal(const ZVAlert&) override { return 2; }

private:
    ZVAlertPresenter* m_previous;
};

} // namespace

ScriptedOpenPanels::ScriptedOpenPanels()
    : m_previous(ZVPanelPresenter::setCurrent(this))
{
}

ScriptedOpenPanels::~ScriptedOpenPanels()
{
    ZVPanelPresenter::setCurrent(m_previous);
}

// Counts the request before looking for an answer, so a cancelled panel counts too. Answers are
// used up in the order they were queued.
QUrl ScriptedOpenPanels::runOpenPanel(const ZVFilePanel&)
{
    ++requests;
    if (answers.empty())
        return {};
    const QUrl answer = answers.front();
    answers.pop_front();
    return answer;
}

void PickerWindowTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + QStringLiteral("/pickers-XXXXXX"));
    // A fatal failure in SetUp makes the test framework skip the test body, but TearDown still
    // runs.
    ASSERT_TRUE(m_dir->isValid());
    // Comes before the defaults and the service, so that settings go to the test's folder from the
    // start.
    UserDefaults::standard().setStorageFolder(m_dir->filePath(QStringLiteral("settings")));
    ZVDefaults::registerDefaults();
    GlobalService::LaunchServices services;
    services.makeImages = [] {};
    services.startCrashReports = [] {};
    services.createSavingService = [] {};
    services.startRateUs = [] {};
    services.registerDefaults = [] { ZVDefaults::registerDefaults(); };
    m_service = std::make_unique<GlobalService>(services);
    // An earlier test may have left another theme current.
    ZVThemeProvider::setCurrent(ZVThemeProvider::blue());

    path = copyFixture(QStringLiteral("text.pdf"), QStringLiteral("a.pdf"));
    window = TabWindowController::create<PDFWindowController>();
    window->showWindow();
    button = new QToolButton();
    button->setText(QStringLiteral("Picker"));
    button->setCheckable(true);
    // The layout puts the button into the window, which then owns it, so the test never deletes
    // it.
    window->contentLayout()->insertWidget(0, button);
    contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
    ASSERT_TRUE(contents);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(static_cast<QWidget*>(window->window())));
    view = contents->primaryPDFView();
    // The document arrives some time after the tab opens, and tests use it straight away, so SetUp
    // waits up to ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->document() != nullptr; }, 10000));
    contents->setSelectedPDFView(view);
}

void PickerWindowTest::TearDown()
{
    {
        // Has to live until the events are drained, so that a question raised late by a closing
        // window is answered too.
        DontSave dontSave;
        for (PDFWindowController* controller : PDFWindowController::all())
            controller->close();
        drainEvents();
    }
    m_service.reset();
    drainEvents();
    // Settings are written out while their folder still exists, as the reset below deletes it.
    UserDefaults::standard().synchronize();
    m_dir.reset();
}

QString PickerWindowTest::copyFixture(const QString& fixture, const QString& name)
{
    return zvtest::copyFixture(fixture, m_dir->path(), name);
}

std::shared_ptr<PDFAnnotation> PickerWindowTest::addSelected(const QString& type, const QRectF& bounds)
{
    ZVPDFView* pdfView = contents->selectedPDFView();
    const auto page = pdfView->document()->pageAtIndex(0);
    const auto annotation = pdfView->addAnnotationWithType(type, page, bounds);
    EXPECT_TRUE(annotation) << type.toStdString();
    pdfView->setSelectedAnn(annotation);
    // Adding is its own undo step; what the pickers change comes in steps after it.
    drainEvents();
    return annotation;
}

bool PickerWindowTest::save()
{
    return zvtest::saveThroughService(contents->selectedPDFView()->zvDocument());
}

QJsonObject PickerWindowTest::savedAnnotation(const QString& subtype)
{
    QString check;
    EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &check), 0)
        << check.toStdString();
    // Reads the file from disk, not the open document, so unsaved changes do not appear here.
    const annottest::QpdfObjects pdf(path);
    const auto found = pdf.annotations(0, subtype);
    EXPECT_EQ(found.size(), 1u) << subtype.toStdString();
    // The failed size check above does not stop the function, and front() on an empty result would
    // be undefined.
    if (found.empty())
        return {};
    // References inside (the border style) resolved.
    return pdf.canonical(found.front()).toObject();
}

} // namespace pickertest
