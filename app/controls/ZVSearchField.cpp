/*
 * Turns typing, Return, Escape and the two buttons into three signals, and paints a rounded ground
 * under a line edit. Edits start a one-shot timer; its timeout and the magnifier both end in
 * sendSearch, while Escape and the cross end in cancel. Return stops the timer and emits only
 * returnRequested. The window tracker adds the theme observer when the field enters a window and
 * removes it when the field leaves.
 */
#include "controls/ZVSearchField.h"

#include "controls/ZVWindowTracker.h"

#include "VQNotificationCenter.h"
#include "theme/ZVThemeProvider.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QIcon drawIcon(bool cross, const QColor& color)
{
    // 32 device pixels at ratio 2 make a 16 by 16 point icon, so the coordinates below run from 0
    // to 16.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (cross) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    } else {
        painter.setPen(QPen(color, 1.5));
        painter.drawEllipse(QRectF(2.5, 2.5, 8, 8));
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    }
    return QIcon(pixmap);
}

// The magnifier and the cancel cross, drawn in grey (the field has no image files). Drawn once for
// the program: every document tab has a field, and a tab opened into a running window is made
// in one turn of its event loop. Icons live on the main thread only, and so do these.
QIcon drawnIcon(bool cross)
{
    static QIcon drawn[2];
    // Pixmaps must be gone before the application object is, and static destructors would run too
    // late, so a post routine empties both icons. The comma expression only serves to register it
    // once, as part of initialising a static.
    [[maybe_unused]] static const bool clearedAtExit = (qAddPostRoutine([] { drawn[0] = drawn[1] = QIcon(); }), true);
    QIcon& icon = drawn[cross ? 1 : 0];
    if (icon.isNull())
        icon = drawIcon(cross, Qt::gray);
    return icon;
}

} // namespace

void ZVSearchFieldCell::drawInteriorWithFrame(QPainter& painter, const QRectF& frame)
{
    QPainterPath path;
    path.addRoundedRect(frame, kCornerRadius, kCornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, ZVThemeProvider::current()->textFieldBackgroundColor());
    painter.restore();
}

ZVSearchField::ZVSearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setPlaceholderText(tr("Search"));
    setAccessibleName(tr("Search"));
    setToolTip(tr("Search the document"));
    setTextMargins(2, 0, 2, 0);
    // The magnifier is a button too (Qt makes one of each action): named for screen readers,
    // it takes the keyboard into the field and runs the search of what is there at once.
    QAction* searchAction = addAction(drawnIcon(false), QLineEdit::LeadingPosition);
    searchAction->setText(tr("Search Now"));
    searchAction->setToolTip(tr("Search the document"));
    connect(searchAction, &QAction::triggered, this, [this] {
        setFocus(Qt::OtherFocusReason);
        if (!text().isEmpty())
            sendSearch();
    });
    m_cancelAction = addAction(drawnIcon(true), QLineEdit::TrailingPosition);
    m_cancelAction->setText(tr("Clear Search"));
    m_cancelAction->setToolTip(tr("Clear Search"));
    m_cancelAction->setVisible(false);
    connect(m_cancelAction, &QAction::triggered, this, &ZVSearchField::cancel);

    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(kSearchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, &ZVSearchField::sendSearch);
    // textEdited comes from the user's edits only, so setText and clear never start a search. Each
    // start begins the wait anew: keys at 0, 200 and 400 ms give one search at 700 ms.
    connect(this, &QLineEdit::textEdited, this, [this] { m_searchDelay.start(); });
    // textChanged also comes from changes made by code, so the cross follows the text however it
    // was set.
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_cancelAction->setVisible(!text.isEmpty()); });

    m_tracker = std::make_unique<ZVWindowTracker>(this, [this](QWidget* window) {
        const QString name = QString::fromLatin1(Global_ThemeDidChange);
        if (!window) {
            VQNotificationCenter::removeObserver(this, name, nullptr);
            return;
        }
        VQNotificationCenter::addObserver(
            this, [this](const Notification& n) { onThemeChanged(&n); }, name, nullptr);
        // Catches up with a theme switch that happened while the field was in no window and had no
        // observer.
        onThemeChanged();
    });
    onThemeChanged();
}

ZVSearchField::~ZVSearchField()
{
    // The tracker goes first, so that its callback cannot add an observer again after the removal
    // below.
    m_tracker.reset();
    VQNotificationCenter::removeObserver(this);
}

void ZVSearchField::onThemeChanged(const Notification*)
{
    ZVTheme* theme = ZVThemeProvider::current();
    m_dark = theme->isDark();
    QPalette colours = palette();
    // The line edit paints over the rounded ground, so its own base must let that show through.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, m_dark ? QColor(Qt::white) : theme->labelColor());
    colours.setColor(QPalette::PlaceholderText, m_dark ? QColor(170, 170, 170) : QColor(128, 128, 128));
    setPalette(colours);
    update();
}

void ZVSearchField::paintEvent(QPaintEvent* event)
{
    {
        // This painter lives in its own block because it must end before QLineEdit opens another
        // one on the same widget.
        QPainter painter(this);
        ZVSearchFieldCell::drawInteriorWithFrame(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    QLineEdit::paintEvent(event);
}

void ZVSearchField::keyPressEvent(QKeyEvent* event)
{
    // In an empty field Escape is left to QLineEdit.
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        cancel();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Without this stop, the pending timer would send searchRequested for the same text after
        // returnRequested. The event does not reach QLineEdit either, so its returnPressed is not
        // emitted.
        m_searchDelay.stop();
        emit returnRequested(text(), event->modifiers() & Qt::ShiftModifier);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QSize ZVSearchField::sizeHint() const
{
    return QSize(200, qMax(24, QLineEdit::sizeHint().height()));
}

void ZVSearchField::sendSearch()
{
    // Matters when the magnifier is pressed during the pause: the timer would otherwise send the
    // same search twice.
    m_searchDelay.stop();
    emit searchRequested(text());
}

void ZVSearchField::cancel()
{
    m_searchDelay.stop();
    // Clearing emits textChanged but not textEdited, so it hides the cross without starting the
    // timer again.
    clear();
    emit searchCancelled();
}
