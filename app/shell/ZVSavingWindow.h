#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

// Shown while quitting, or closing a tab, waits long for documents still being written: which
// files they are, and a way out for a write that does not end. Quitting anyway loses only the
// edits still being written; a file is replaced whole or not at all, so it keeps its last saved
// contents. A tab kept open keeps its documents, whose saves go on.
class ZVSavingWindow : public QWidget {
    Q_OBJECT
public:
    enum class Purpose { quit, closeTab };
    explicit ZVSavingWindow(QWidget* parent = nullptr, Purpose purpose = Purpose::quit);

    void setFileNames(const QStringList& names);
    QStringList fileNames() const;
    Purpose purpose() const { return m_purpose; }
    // "Quit Anyway" while quitting, "Keep Open" while closing a tab.
    QPushButton* quitAnywayButton() const { return m_quitAnyway; }

signals:
    void quitAnywayRequested();
    void keepOpenRequested();

private:
    Purpose m_purpose;
    QListWidget* m_files = nullptr;
    QPushButton* m_quitAnyway = nullptr;
};
