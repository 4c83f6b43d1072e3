#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// `source` joined `times` over into `out` with qpdf; `out` when that worked, else empty. MuPDF
// 1.21 misreads qpdf's object streams in such cuts, so `withoutObjectStreams` leaves them out.
inline QString joinWithQpdf(const QString& source, int times, const QString& out, bool withoutObjectStreams)
{
    QStringList args{"--empty", "--pages"};
    for (int i = 0; i < times; ++i)
        args << source;
    args << "--" << out;
    if (withoutObjectStreams)
        args << "--object-streams=disable";
    QProcess qpdf;
    qpdf.start("qpdf", args);
    qpdf.waitForFinished(-1);
    return qpdf.exitStatus() == QProcess::NormalExit && QFile::exists(out) ? out : QString();
}

// A large document with real text and figures on every page: the tracemonkey paper of
// tests/corpus repeated 150 times (2,100 pages), made with qpdf in `folder`. Empty when qpdf failed.
inline QString makeLargeDocument(const QString& folder)
{
    return joinWithQpdf(QStringLiteral(ZV_CORPUS_DIR "/pdfjs-tracemonkey.pdf"), 150, folder + "/large.pdf", false);
}
