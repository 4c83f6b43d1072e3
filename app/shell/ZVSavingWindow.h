#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

// Shown while quitting waits long for documents still being written: which files they are,
// and a way out for a write that does not end. Quitting anyway loses only the edits still
// being written; a file is replaced whole or not at all, so it keeps its last saved contents.
class ZVSavingWindow : public QWidget {
    Q_OBJECT
public:
    explicit ZVSavingWindow(QWidget* parent = nullptr);

    void setFileNames(const QStringList& names);
    QStringList fileNames() const;
    QPushButton* quitAnywayButton() const { return m_quitAnyway; }

signals:
    void quitAnywayRequested();

private:
    QListWidget* m_files = nullptr;
    QPushButton* m_quitAnyway = nullptr;
};
