#pragma once

// A PDF view on a copy of a fixture, shown in a window on the offscreen platform, with helpers
// that drive it by mouse and key events in page coordinates and record the view's
// notifications.

#include "annotations/ZVAnnotationClasses.h"
#include "document/ZVDocument.h"
#include "engine/YPDFView.h"
#include "pdfview/ZVPDFView.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace pointertest {

class ToolDelegate : public QObject, public PDFViewToolModeDelegate {
public:
    PDFToolMode mode = PDFToolModeSelect;
    PDFToolMode toolMode() const override { return mode; }
};

// The application's view with the program's annotation classes, a plain markup over the text
// selection, and a count of editor requests instead of the in-place editors.
class GestureView : public ZVPDFView {
public:
    using ZVPDFView::ZVPDFView;
    int editorRequests = 0;

    void editSelectedAnnotation() override { ++editorRequests; }

    // An annotation to answer as the selected one: a link, which the view never selects itself.
    std::shared_ptr<PDFAnnotation> takenAsSelected;
    std::shared_ptr<PDFAnnotation> selectedAnn() const override
    {
        return takenAsSelected ? takenAsSelected : ZVPDFView::selectedAnn();
    }

    std::shared_ptr<PDFAnnotation> makeAnnotationOfType(const QString& type) override
    {
        if (type == PDFAnnotationSubtypeInk)
            return std::make_shared<ZVAnnotationInk>();
        if (type == PDFAnnotationSubtypeLine)
            return std::make_shared<ZVAnnotationLine>();
        if (type == PDFAnnotationSubtypeCircle)
            return std::make_shared<ZVAnnotationCircle>();
        if (type == PDFAnnotationSubtypeSquare)
            return std::make_shared<ZVAnnotationSquare>();
        if (type == PDFAnnotationSubtypeFreeText)
            return std::make_shared<ZVAnnotationFreeText>();
        if (type == PDFAnnotationSubtypeText)
            return std::make_shared<ZVAnnotationText>();
        return ZVPDFView::makeAnnotationOfType(type);
    }

    std::shared_ptr<PDFAnnotation> createAnnMarkupWithType(const QString& type) override
    {
        const auto selection = currentSelection();
        if (!selection || selection->pages().empty())
            return nullptr;
        const auto page = selection->pages().front();
        const QRectF r = selection->boundsForPage(page.get());
        const PDFMarkupType kind = type == PDFAnnotationSubtypeUnderline   ? kPDFMarkupTypeUnderline
                                   : type == PDFAnnotationSubtypeStrikeOut ? kPDFMarkupTypeStrikeOut
                                                                           : kPDFMarkupTypeHighlight;
        auto markup = std::make_shared<PDFAnnotationMarkup>(r, kind);
        markup->setQuadrilateralPoints(
            {QPointF(0, r.height()), QPointF(r.width(), r.height()), QPointF(0, 0), QPointF(r.width(), 0)});
        return markup;
    }
};

// Everything posted under the view's "kPDFView…" names, in order.
class Posts {
public:
    explicit Posts(QObject* view)
    {
        for (const char* name :
             {kPDFViewAnnotationDidAddNotification, kPDFViewAnnotationDidRemoveNotification,
              kPDFViewAnnotationDidChangeNotification, kPDFViewSelectedAnnotationDidChangeNotification,
              kPDFViewContentSelectionDidChangeNotification, kPDFViewPendingAnnInkDidChangeNotification}) {
            m_tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(name), view, [this](const Notification& n) { all.push_back(n); }));
        }
    }
    std::vector<Notification> named(const char* name) const
    {
        std::vector<Notification> out;
        for (const auto& n : all) {
            if (n.name == QLatin1String(name))
                out.push_back(n);
        }
        return out;
    }
    int count(const char* name) const { return int(named(name).size()); }
    void clear() { all.clear(); }
    std::vector<Notification> all;

private:
    std::vector<NotificationCenter::Token> m_tokens;
};

inline std::shared_ptr<PDFPage> pageIn(const Notification& n, const char* key = "Page")
{
    return n.userInfo.value(QString::fromLatin1(key)).value<std::shared_ptr<PDFPage>>();
}

inline std::shared_ptr<PDFAnnotation> annotationIn(const Notification& n)
{
    return n.userInfo.value(QStringLiteral("Annotation")).value<std::shared_ptr<PDFAnnotation>>();
}

// Lets the main loop turn: queued work runs and the undo group of the last event closes.
using zvtest::drainEvents;

// One window with one view showing a copy of a fixture at half size, so two pages show at once.
class Harness {
public:
    explicit Harness(const QString& fixture = QStringLiteral("text.pdf"))
    {
        path = dir.filePath(fixture);
        zvtest::copyFixture(fixture, path);
        open();
    }
    // A view on a file of these bytes, for a layout that no fixture has.
    Harness(const QString& name, const QByteArray& bytes)
    {
        path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        file.close();
        open();
    }
    ~Harness()
    {
        // The view hands a changed document to the saving service; let it go with the folder.
        view->undoManager()->removeAllActions();
        if (const auto doc = view->zvDocument())
            doc->setNumberOfChanges(0);
    }

    void open()
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        window.resize(640, 840);
        view = new GestureView(&window);
        view->setGeometry(0, 0, 620, 820);
        view->setToolModeDelegate(&delegate);
        view->loadDocument(QUrl::fromLocalFile(path));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        view->setScaleFactor(0.5);
        view->goToPage(page(0));
        drainEvents();
        posts = std::make_unique<Posts>(view);
    }

    std::shared_ptr<PDFPage> page(int index) const { return view->document()->pageAtIndex(index); }
    QPointF at(int pageIndex, QPointF pagePoint) const
    {
        return view->convertPointFromPage(pagePoint, page(pageIndex).get());
    }
    qint64 changes() const
    {
        const auto doc = view->zvDocument();
        return doc ? doc->numberOfAnnotationChanges() : -1;
    }
    UndoManager* undo() const { return view->undoManager(); }

    void send(QEvent::Type type, QPointF viewPoint, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = view->viewport();
        QMouseEvent event(type, viewPoint, target->mapToGlobal(viewPoint), button, buttons, modifiers);
        QApplication::sendEvent(target, &event);
    }
    void press(QPointF v, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, v, Qt::LeftButton, Qt::LeftButton, m);
    }
    void drag(QPointF v, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        send(QEvent::MouseMove, v, Qt::NoButton, Qt::LeftButton, m);
    }
    void hover(QPointF v, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        send(QEvent::MouseMove, v, Qt::NoButton, Qt::NoButton, m);
    }
    void release(QPointF v, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        send(QEvent::MouseButtonRelease, v, Qt::LeftButton, Qt::NoButton, m);
    }
    // Press at the first point, drag through the others, release at the last; in page space.
    void gesture(int pageIndex, const std::vector<QPointF>& pagePoints, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(at(pageIndex, pagePoints.front()), m);
        for (size_t i = 1; i < pagePoints.size(); ++i)
            drag(at(pageIndex, pagePoints[i]), m);
        release(at(pageIndex, pagePoints.back()), m);
        drainEvents();
    }
    void key(int key, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent event(QEvent::KeyPress, key, m, text);
        QApplication::sendEvent(view, &event);
        drainEvents();
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/pointer-XXXXXX"};
    QString path;
    QWidget window;
    ToolDelegate delegate;
    GestureView* view = nullptr;
    std::unique_ptr<Posts> posts;
};

} // namespace pointertest
