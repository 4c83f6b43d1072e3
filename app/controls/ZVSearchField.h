#pragma once

#include "foundation/NotificationCenter.h"

#include <QLineEdit>
#include <QTimer>

#include <memory>

class QAction;
class ZVWindowTracker;

// Paints the search field's ground: a rounded rectangle (3 points) in the current theme's
// text-field colour, under the text the line edit draws itself.
class ZVSearchFieldCell {
public:
    static constexpr qreal kCornerRadius = 3.0;
    static void drawInteriorWithFrame(QPainter& painter, const QRectF& frame);
};

// The themed search field of the toolbars. Typing runs the search after a short pause (Return
// at once): `searchRequested` carries the text. Return and Enter report `returnRequested` too,
// backwards with Shift held, so the toolbar can step through the matches of a search it ran. The cancel button at its end (shown while there
// is text) and Escape empty it and report `searchCancelled`; the magnifier at its start ("Search
// Now") runs the search of the text at once. It follows the theme while it is
// in a window: light text in a dark theme, dark text in a light one.
class ZVSearchField : public QLineEdit {
    Q_OBJECT
public:
    // How long typing must pause before the search runs.
    static constexpr int kSearchDelayMs = 300;

    explicit ZVSearchField(QWidget* parent = nullptr);
    ~ZVSearchField() override;

    // Whether the field draws for a dark theme now.
    bool hasDarkAppearance() const { return m_dark; }
    QAction* cancelButton() const { return m_cancelAction; }

    // Runs the theme's look now; the notification is not read.
    void onThemeChanged(const Notification* notification = nullptr);

signals:
    void searchRequested(const QString& text);
    void returnRequested(const QString& text, bool backwards);
    void searchCancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QSize sizeHint() const override;

private:
    void cancel();
    void sendSearch();

    bool m_dark = false;
    QAction* m_cancelAction = nullptr;
    QTimer m_searchDelay;
    std::unique_ptr<ZVWindowTracker> m_tracker;
};
