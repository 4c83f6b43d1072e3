/*
 * Runs qpdf on a file twice, once to check it and once to get its objects as JSON, and gathers the
 * findings in a FormReport. A Reader first walks the annotations of each page, noting which
 * widgets are there, and then walks the field tree from /AcroForm, noting which nodes it reaches.
 * Comparing the two sets shows widgets without a field and widgets without a page. expectWholeForm
 * turns the report into gtest expectations.
 */
#include "QpdfForms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace formtest {

namespace {

// Answers qpdf's exit code, or -1 when it does not start, crashes or runs longer than five
// minutes. `output` gets standard output only, so warnings cannot mix with the JSON; it stays
// untouched on -1.
int runQpdf(const QStringList& arguments, QByteArray* output)
{
    QProcess tool;
    tool.start(QStringLiteral("qpdf"), arguments);
    if (!tool.waitForFinished(300000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = tool.readAllStandardOutput();
    return tool.exitCode();
}

// Collects links and writes what is broken into `report`, which must outlive it. readPage has to
// run for every page before readFields, since readFields compares the form with the widgets found
// so far.
class Reader {
public:
    Reader(const QJsonObject& objects, FormReport* report)
        : m_objects(objects)
        , m_report(report)
    {
    }

    // qpdf files the object "12 0 R" under the key "obj:12 0 R", with its dictionary in "value". A
    // reference to nothing, or to a stream, gives an empty object, so lookups on the result give
    // empty values and need no checks.
    QJsonObject resolve(const QJsonValue& ref) const
    {
        return m_objects.value(QStringLiteral("obj:") + ref.toString())
            .toObject()
            .value(QStringLiteral("value"))
            .toObject();
    }
    // Arrays such as /Annots and /Kids may stand directly in their dictionary or be an object of
    // their own; both forms end up here. A missing entry gives an empty array.
    QJsonArray resolveArray(const QJsonValue& value) const
    {
        if (value.isArray())
            return value.toArray();
        return m_objects.value(QStringLiteral("obj:") + value.toString())
            .toObject()
            .value(QStringLiteral("value"))
            .toArray();
    }

    void readPage(const QString& pageRef, int number)
    {
        const QJsonArray annots = resolveArray(resolve(pageRef).value(QStringLiteral("/Annots")));
        // Filled before the checks below, because a pop-up may come before its note in /Annots.
        QSet<QString> onPage;
        for (const QJsonValue& a : annots)
            onPage.insert(a.toString());
        for (const QJsonValue& a : annots) {
            const QString ref = a.toString();
            const QJsonObject annot = resolve(a);
            const QString where = QStringLiteral("annotation %1 on page %2").arg(ref).arg(number);
            // An annotation without /P passes; only a /P that names another page is a problem.
            if (annot.contains(QStringLiteral("/P")) && annot.value(QStringLiteral("/P")).toString() != pageRef)
                problem(where + QStringLiteral(": /P is ") + annot.value(QStringLiteral("/P")).toString());
            const QString subtype = annot.value(QStringLiteral("/Subtype")).toString();
            // The link must hold both ways: the pop-up's /Parent is on this page, and that note's
            // /Popup leads back to this pop-up.
            if (subtype == QLatin1String("/Popup")) {
                const QString parent = annot.value(QStringLiteral("/Parent")).toString();
                if (!onPage.contains(parent))
                    problem(where + QStringLiteral(": pop-up whose /Parent is '") + parent + QStringLiteral("'"));
                else if (resolve(parent).value(QStringLiteral("/Popup")).toString() != ref)
                    problem(where + QStringLiteral(": its note's /Popup is another"));
            } else if (subtype == QLatin1String("/Widget")) {
                m_widgets.insert(ref);
            }
        }
    }

    void readFields(const QJsonArray& fields)
    {
        QSet<QString> names;
        for (const QJsonValue& f : fields) {
            const QJsonObject field = resolve(f);
            // qpdf's JSON marks text strings with "u:" and binary ones with "b:". Without the mark
            // "u:choice" becomes "choice", the form the tests expect; after "b:" the hexadecimal
            // digits remain.
            QString name = field.value(QStringLiteral("/T")).toString();
            if (name.startsWith(QLatin1String("u:")) || name.startsWith(QLatin1String("b:")))
                name = name.mid(2);
            if (field.contains(QStringLiteral("/Parent")))
                problem(QStringLiteral("top-level field %1 has a /Parent").arg(f.toString()));
            if (names.contains(name))
                problem(QStringLiteral("two top-level fields are named '%1'").arg(name));
            names.insert(name);
            // Counts direct kids only: a field "choice" with two kids is listed as "choice 2", and
            // one that is its own widget as "choice 0".
            const int kids = int(resolveArray(field.value(QStringLiteral("/Kids"))).size());
            m_report->topLevelFields << QStringLiteral("%1 %2").arg(name).arg(kids);
            readField(f.toString(), 0);
        }
        // Both sets are complete only now, after all pages and all top-level fields have been
        // walked.
        for (const QString& widget : m_widgets)
            if (!m_reached.contains(widget))
                problem(QStringLiteral("widget %1 is in no field of the form").arg(widget));
        // A field's widget left on no page of the document (its page was deleted).
        for (const QString& node : m_reached)
            if (resolve(QJsonValue(node)).value(QStringLiteral("/Subtype")).toString() == QLatin1String("/Widget")
                && !m_widgets.contains(node))
                problem(QStringLiteral("the form reaches widget %1, which is on no page").arg(node));
    }

private:
    // Marks `ref` and everything below it as reached. A kid with a wrong /Parent is reported but
    // still followed, so its widgets are not reported a second time as belonging to no field.
    void readField(const QString& ref, int depth)
    {
        // The set of reached nodes ends loops in /Kids, and the depth limit bounds the recursion
        // on very deep trees.
        if (depth > 20 || m_reached.contains(ref))
            return;
        m_reached.insert(ref);
        for (const QJsonValue& kid : resolveArray(resolve(ref).value(QStringLiteral("/Kids")))) {
            if (resolve(kid).value(QStringLiteral("/Parent")).toString() != ref)
                problem(QStringLiteral("field %1 lists %2, whose /Parent is another").arg(ref, kid.toString()));
            readField(kid.toString(), depth + 1);
        }
    }
    void problem(const QString& text) { m_report->problems << text; }

    QJsonObject m_objects;
    FormReport* m_report;
    QSet<QString> m_widgets;
    QSet<QString> m_reached;
};

} // namespace

FormReport readForm(const QString& path)
{
    FormReport report;
    // Only exit code 0 counts, so a file that qpdf merely warns about (code 3) does not pass.
    report.checks = runQpdf({QStringLiteral("--check"), path}, nullptr) == 0;
    QByteArray json;
    report.readsAsJson = runQpdf({QStringLiteral("--json=2"), path}, &json) == 0;
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonArray qpdf = root.value(QStringLiteral("qpdf")).toArray();
    // The "qpdf" array holds a header first and the map of objects second. Stopping here with a
    // problem keeps an unreadable file from looking like one with an empty form.
    if (qpdf.size() < 2) {
        report.problems << QStringLiteral("qpdf --json gave no objects");
        return report;
    }
    const QJsonObject objects = qpdf.at(1).toObject();
    Reader reader(objects, &report);
    const QJsonArray pages = root.value(QStringLiteral("pages")).toArray();
    // Pages are counted from 0 here, and problem texts use that number.
    for (int i = 0; i < pages.size(); ++i)
        reader.readPage(pages.at(i).toObject().value(QStringLiteral("object")).toString(), i);
    const QJsonObject trailer =
        objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value")).toObject();
    const QJsonObject catalog = reader.resolve(trailer.value(QStringLiteral("/Root")));
    const QJsonValue formValue = catalog.value(QStringLiteral("/AcroForm"));
    // /AcroForm may be a dictionary inside the catalog or a reference to one.
    const QJsonObject form = formValue.isObject() ? formValue.toObject() : reader.resolve(formValue);
    reader.readFields(reader.resolveArray(form.value(QStringLiteral("/Fields"))));
    // Sorted so that callers can compare the list without depending on the order of /Fields; their
    // expected list must be sorted too.
    report.topLevelFields.sort();
    return report;
}

void expectWholeForm(const QString& path, const QStringList& fields)
{
    const FormReport report = readForm(path);
    EXPECT_TRUE(report.checks) << "qpdf --check fails on " << path.toStdString();
    EXPECT_TRUE(report.readsAsJson) << "qpdf --json fails on " << path.toStdString();
    EXPECT_EQ(report.problems, QStringList());
    EXPECT_EQ(report.topLevelFields, fields);
}

} // namespace formtest
