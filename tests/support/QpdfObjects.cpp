/*
 * Loads a whole file once through qpdf's JSON output and answers questions from that copy. The
 * constructor keeps the map of objects and the references of the pages in order; resolve() follows
 * a reference into the map, and the other lookups are built on it. canonical() goes further and
 * expands a value into a tree without object numbers, so that two files can be compared.
 */
#include "QpdfObjects.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace annottest {

QpdfObjects::QpdfObjects(const QString& path)
{
    // Warnings go to stderr; only stdout is JSON.
    QProcess tool;
    tool.start(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-stream-data=inline"),
                                        QStringLiteral("--decode-level=generalized"), path});
    // Exit code 3 means that qpdf only warned, and its output can still be used. On failure the
    // members stay empty, which is what valid() tests.
    if (!tool.waitForFinished(300000) || tool.exitCode() > 3)
        return;
    const QJsonObject root = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    const QJsonArray qpdf = root.value(QStringLiteral("qpdf")).toArray();
    if (qpdf.size() < 2)
        return;
    m_objects = qpdf.at(1).toObject();
    for (const QJsonValue& page : root.value(QStringLiteral("pages")).toArray())
        m_pageRefs << page.toObject().value(QStringLiteral("object")).toString();
}

QJsonValue QpdfObjects::resolve(const QJsonValue& value) const
{
    // In this JSON a reference is a string such as "12 0 R"; anything else is already the value
    // itself.
    if (!value.isString() || !value.toString().endsWith(QLatin1String(" R")))
        return value;
    // An entry holds either "value" or, for a stream, "stream" with its "dict" and "data". An
    // unknown reference gives an undefined value.
    const QJsonObject entry = m_objects.value(QStringLiteral("obj:") + value.toString()).toObject();
    if (entry.contains(QStringLiteral("value")))
        return entry.value(QStringLiteral("value"));
    return entry.value(QStringLiteral("stream"));
}

std::vector<QJsonObject> QpdfObjects::annotations(int pageIndex) const
{
    std::vector<QJsonObject> out;
    if (pageIndex < 0 || pageIndex >= m_pageRefs.size())
        return out;
    const QJsonObject page = resolve(m_pageRefs[pageIndex]).toObject();
    for (const QJsonValue& ref : resolve(page.value(QStringLiteral("/Annots"))).toArray())
        out.push_back(resolve(ref).toObject());
    return out;
}

std::vector<QJsonObject> QpdfObjects::annotations(int pageIndex, const QString& subtype) const
{
    std::vector<QJsonObject> out;
    for (const QJsonObject& a : annotations(pageIndex))
        if (a.value(QStringLiteral("/Subtype")).toString() == subtype)
            out.push_back(a);
    return out;
}

// Each level resolves its value before looking at its kind, so direct and indirect objects come
// out alike. `depth` grows with every nested array, dictionary or stream, and past 12 the text
// "..." stands for the rest, which ends loops that the skipped keys do not break.
QJsonValue QpdfObjects::canonical(const QJsonValue& value, int depth) const
{
    if (depth > 12)
        return QStringLiteral("...");
    const QJsonValue v = resolve(value);
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue& e : v.toArray())
            out.append(canonical(e, depth + 1));
        return out;
    }
    if (!v.isObject())
        return v;
    QJsonObject o = v.toObject();
    // A stream. These three keys describe how the data is stored, so they may differ between files
    // whose decoded data is equal.
    if (o.contains(QStringLiteral("dict")) && o.contains(QStringLiteral("data"))) {
        QJsonObject dict = o.value(QStringLiteral("dict")).toObject();
        dict.remove(QStringLiteral("/Length"));
        dict.remove(QStringLiteral("/Filter"));
        dict.remove(QStringLiteral("/DecodeParms"));
        return QJsonObject{{QStringLiteral("dict"), canonical(dict, depth + 1)},
                           {QStringLiteral("data"), o.value(QStringLiteral("data"))}};
    }
    // Expanding a page would pull in its contents and all its annotations.
    if (o.value(QStringLiteral("/Type")).toString() == QLatin1String("/Page"))
        return QStringLiteral("page");
    QJsonObject out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        // These keys lead back up or across to other annotations, and following them would go
        // round in circles.
        static const QStringList skipped = {QStringLiteral("/P"), QStringLiteral("/Parent"), QStringLiteral("/Popup"),
                                            QStringLiteral("/IRT")};
        if (skipped.contains(it.key()))
            continue;
        out.insert(it.key(), canonical(it.value(), depth + 1));
    }
    return out;
}

// Inline stream data is base64 text in the JSON.
QByteArray QpdfObjects::streamData(const QJsonValue& value) const
{
    const QJsonObject s = resolve(value).toObject();
    return QByteArray::fromBase64(s.value(QStringLiteral("data")).toString().toLatin1());
}

} // namespace annottest
