#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// A large document with real text and figures on every page: the tracemonkey paper of
// tests/corpus repeated 150 times (2,100 pages), made with qpdf in `folder`. Empty when qpdf failed.
inline QString makeLargeDocument(const QString& folder)
{
    const QString source = QStringLiteral(ZV_CORPUS_DIR "/pdfjs-tracemonkey.pdf");
    const QString out = folder + "/large.pdf";
    QStringList args{"--empty", "--pages"};
    for (int i = 0; i < 150; ++i)
        args << source;
    args << "--" << out;
    QProcess qpdf;
    qpdf.start("qpdf", args);
    qpdf.waitForFinished(300000);
    return QFile::exists(out) ? out : QString();
}
