/*
 * Records the files this program opened in the desktop's shared recently-used.xbel and reads them
 * back as a list, newest first. Recording and clearing read the whole file into a tree, change the
 * bookmarks concerned and write the tree back, so other programs' bookmarks stay in it. m_mutex is
 * held over each such round; background notes run one by one on m_writer, and since they take the
 * mutex too, it must not be held while waiting for them. The offered entries are cached with a
 * FileStamp, so an unchanged file is not parsed again.
 */
#include "desktop/RecentDocuments.h"

#include "desktop/XmlTree.h"
#include "foundation/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#include <sys/stat.h>

namespace {

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kMetadataOwner = QStringLiteral("http://freedesktop.org");
const QString kPdfMimeType = QStringLiteral("application/pdf");
// Lower case throughout, because offeredEntries() lowers a recorded type before looking it up
// here.
const QStringList kPdfMimeTypes = {kPdfMimeType,
                                   QStringLiteral("application/x-pdf"),
                                   QStringLiteral("application/acrobat"),
                                   QStringLiteral("application/vnd.pdf"),
                                   QStringLiteral("text/pdf"),
                                   QStringLiteral("text/x-pdf")};

QString isoTime(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime parseTime(const QString& text)
{
    // Empty or unreadable text gives an invalid time, which makes lastUse() go on to its next
    // source.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    return time;
}

// The prefix a document already uses for a namespace, so new elements match the old ones;
// the conventional one when the namespace is not declared yet (it then gets declared).
QString prefixFor(XmlDocument& document, const QString& uri, const QString& conventional)
{
    for (const XmlNode::NamespaceDeclaration& ns : document.root.namespaceDeclarations)
        if (ns.uri == uri && !ns.prefix.isEmpty())
            return ns.prefix;
    for (const XmlNode::NamespaceDeclaration& ns : document.root.namespaceDeclarations)
        if (ns.prefix == conventional)
            return {}; // taken by another namespace: cannot add ours safely
    document.root.namespaceDeclarations.append({conventional, uri});
    return conventional;
}

QString qualified(const QString& prefix, const QString& name)
{
    return prefix + u':' + name;
}

// Stands in for a list file that does not exist yet; both namespaces are declared so that
// prefixFor() finds its prefixes.
XmlDocument emptyList()
{
    XmlDocument document;
    document.root = XmlNode::element(QStringLiteral("xbel"), QString(), QStringLiteral("xbel"));
    document.root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    document.root.namespaceDeclarations = {{QStringLiteral("bookmark"), kBookmarkNs},
                                           {QStringLiteral("mime"), kMimeNs}};
    return document;
}

// info/metadata[owner=freedesktop], the part of a bookmark the desktop's programs share.
XmlNode* sharedMetadata(XmlNode& bookmark)
{
    // The pointer returned leads into a vector of children: it is good only until nodes are added
    // to or removed from that vector or one above it.
    XmlNode* info = bookmark.child(QString(), QStringLiteral("info"));
    if (!info)
        return nullptr;
    for (XmlNode& c : info->children)
        if (c.isElement(QString(), QStringLiteral("metadata"))
            && c.attribute(QStringLiteral("owner")) == kMetadataOwner)
            return &c;
    return nullptr;
}

const XmlNode* sharedMetadata(const XmlNode& bookmark)
{
    // The cast relies on the other overload only searching the bookmark; that one must not start
    // to change the node.
    return sharedMetadata(const_cast<XmlNode&>(bookmark));
}

XmlNode* applications(XmlNode& bookmark)
{
    XmlNode* metadata = sharedMetadata(bookmark);
    return metadata ? metadata->child(kBookmarkNs, QStringLiteral("applications")) : nullptr;
}

XmlNode* ourApplication(XmlNode& bookmark)
{
    XmlNode* apps = applications(bookmark);
    if (!apps)
        return nullptr;
    for (XmlNode& app : apps->children)
        if (app.isElement(kBookmarkNs, QStringLiteral("application"))
            && app.attribute(QStringLiteral("name")) == RecentDocuments::kApplicationName)
            return &app;
    return nullptr;
}

const XmlNode* ourApplication(const XmlNode& bookmark)
{
    return ourApplication(const_cast<XmlNode&>(bookmark));
}

bool isBookmark(const XmlNode& node)
{
    return node.isElement(QString(), QStringLiteral("bookmark"));
}

// When this program last recorded the entry: its own stamp, in the newer or the older form.
QDateTime lastUse(const XmlNode& bookmark, const XmlNode& app)
{
    // Sources are tried from the most to the least exact: this program's own stamp, its older one
    // in whole seconds, then the bookmark's times, which another program may have set.
    QDateTime time = parseTime(app.attribute(QStringLiteral("modified")));
    if (!time.isValid()) {
        // A missing or unreadable timestamp leaves ok false; without that check it would pass as
        // second 0 of the epoch.
        bool ok = false;
        const qint64 seconds = app.attribute(QStringLiteral("timestamp")).toLongLong(&ok);
        if (ok)
            time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }
    if (!time.isValid())
        time = parseTime(bookmark.attribute(QStringLiteral("visited")));
    if (!time.isValid())
        time = parseTime(bookmark.attribute(QStringLiteral("modified")));
    return time;
}

// Takes this program off a bookmark; true when nobody else is left on it, so it can go.
bool removeOurApplication(XmlNode& bookmark)
{
    XmlNode* apps = applications(bookmark);
    if (!apps)
        return false;
    std::erase_if(apps->children, [](const XmlNode& app) {
        return app.isElement(kBookmarkNs, QStringLiteral("application"))
               && app.attribute(QStringLiteral("name")) == RecentDocuments::kApplicationName;
    });
    return std::none_of(apps->children.begin(), apps->children.end(),
                        [](const XmlNode& app) { return app.kind == XmlNode::Kind::Element; });
}

// Nodes are picked by address, so `drop` must point into `nodes`, and `nodes` must be unchanged
// since the pointers were taken. Afterwards any pointer into the old vector is dead.
void removeNodes(std::vector<XmlNode>& nodes, const std::vector<const XmlNode*>& drop)
{
    std::vector<XmlNode> kept;
    kept.reserve(nodes.size());
    for (XmlNode& node : nodes)
        if (std::find(drop.begin(), drop.end(), &node) == drop.end())
            kept.push_back(std::move(node));
    nodes = std::move(kept);
}

QUrl fileOnly(const QUrl& url)
{
    QUrl file = url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery);
    if (!file.isValid() || !file.isLocalFile() || !file.host().isEmpty())
        return {};
    const QString path = QDir::cleanPath(FileNames::pathFromFileURL(file));
    if (!QDir::isAbsolutePath(path))
        return {};
    return FileNames::fileURLFromPath(path);
}

// A missing file is not a failure: it gives an empty list with *exists false. No value means the
// file is there but could not be used, and callers then stop, so a list that cannot be read is not
// overwritten.
std::optional<XmlDocument> readList(const QString& filePath, bool* exists, QString* error)
{
    QFile file(filePath);
    *exists = file.exists();
    if (!*exists)
        return emptyList();
    if (file.size() > RecentDocuments::kMaxFileBytes) {
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(filePath).arg(RecentDocuments::kMaxFileBytes);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(filePath, file.errorString());
        return std::nullopt;
    }
    // One byte more than allowed is asked for, so a file that grew after size() was checked is
    // still noticed.
    const QByteArray bytes = file.read(RecentDocuments::kMaxFileBytes + 1);
    if (bytes.size() > RecentDocuments::kMaxFileBytes) {
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(filePath).arg(RecentDocuments::kMaxFileBytes);
        return std::nullopt;
    }
    QString why;
    std::optional<XmlDocument> document = XmlTree::parse(bytes, &why);
    if (!document) {
        *error = QStringLiteral("%1 is not a well-formed list: %2").arg(filePath, why);
        return std::nullopt;
    }
    if (!document->root.isElement(QString(), QStringLiteral("xbel"))) {
        *error = QStringLiteral("%1 is not a recently-used list").arg(filePath);
        return std::nullopt;
    }
    return document;
}

bool writeList(const QString& filePath, const XmlDocument& document, bool existed, QString* error)
{
    const QFileInfo info(filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("cannot create %1").arg(info.absolutePath());
        return false;
    }
    // QSaveFile writes beside the list and replaces it at commit(), so a failure part way leaves
    // the old list in place.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2").arg(filePath, file.errorString());
        return false;
    }
    // The list tells what the user opened: a new one is readable by its owner only.
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result is not checked here because a failed write makes commit() fail as well.
    file.write(XmlTree::serialize(document));
    if (!file.commit()) {
        *error = QStringLiteral("%1: %2").arg(filePath, file.errorString());
        return false;
    }
    return true;
}

// What the list offers of ours, before checking that the files still exist.
std::vector<RecentDocuments::Entry> offeredEntries(const XmlDocument& document)
{
    std::vector<RecentDocuments::Entry> found;
    for (const XmlNode& node : document.root.children) {
        if (!isBookmark(node))
            continue;
        const XmlNode* app = ourApplication(node);
        if (!app)
            continue;
        const QUrl url = fileOnly(QUrl(node.attribute(QStringLiteral("href")), QUrl::StrictMode));
        if (url.isEmpty())
            continue;
        // Another program may have recorded the file first under an older name of the type.
        const XmlNode* metadata = sharedMetadata(node);
        const XmlNode* mime = metadata ? metadata->child(kMimeNs, QStringLiteral("mime-type")) : nullptr;
        // Without a recorded type the name alone decides. A type such as
        // "application/octet-stream" does not rule a file out either: "/a/B.PDF" still passes by
        // its ending.
        const QString type = mime ? mime->attribute(QStringLiteral("type")).toLower() : QString();
        if (!kPdfMimeTypes.contains(type) && !url.path().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            continue;
        found.push_back({lastUse(node, *app), url});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.time > b.time; });
    return found;
}

// Identifies one version of the list file; none when there is no file.
std::optional<RecentDocuments::FileStamp> stampOf(const QString& path)
{
    // Size and times alone could miss a quick rewrite of the same length; a list replaced by
    // renaming normally brings another inode number.
    struct stat st {};
    if (::stat(FileNames::bytesFromFileName(path).constData(), &st) != 0)
        return std::nullopt;
    return RecentDocuments::FileStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                                      qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

} // namespace

RecentDocuments& RecentDocuments::shared()
{
    static RecentDocuments instance;
    return instance;
}

RecentDocuments::RecentDocuments(const QString& filePath)
    : m_filePath(filePath)
{
    // One writer at a time, in the order the notes were given.
    m_writer.setMaxThreadCount(1);
}

RecentDocuments::~RecentDocuments()
{
    // Queued notes use this object, so they must end before its members are destroyed.
    m_writer.waitForDone();
}

// Call with m_mutex held and, when the list was changed, after writeList(): a stamp taken earlier
// would be the old file's and force another parse.
void RecentDocuments::remember(const XmlDocument& document)
{
    m_cachedStamp = stampOf(m_filePath);
    m_cachedEntries = offeredEntries(document);
}

QString RecentDocuments::lastError() const
{
    // A success does not clear the text, so it says something only right after a call that failed.
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

void RecentDocuments::noteNewRecentDocumentURLInBackground(const QUrl& url)
{
    // A note still being written as the program ends is finished while Qt's own state (dates,
    // calendars) is still there: this object outlives the application and would run it after.
    static const bool finishedAtExit = [] {
        qAddPostRoutine([] { RecentDocuments::shared().waitForBackgroundNotes(); });
        return true;
    }();
    Q_UNUSED(finishedAtExit);
    // The URL is copied into the task, which runs after the caller has gone on. Nobody waits for a
    // result, so a failure is only logged.
    m_writer.start([this, url] {
        if (!noteNewRecentDocumentURL(url))
            qWarning("Could not record a recent document: %s", qUtf8Printable(lastError()));
    });
}

void RecentDocuments::waitForBackgroundNotes()
{
    m_writer.waitForDone();
}

QString RecentDocuments::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("recently-used.xbel");
}

bool RecentDocuments::noteNewRecentDocumentURL(const QUrl& url)
{
    // Held from reading to writing, so another call on this object cannot change the list in
    // between and have its change overwritten.
    std::lock_guard lock(m_mutex);
    const QUrl file = fileOnly(url);
    if (file.isEmpty()) {
        m_lastError = QStringLiteral("not a local file: %1").arg(url.toString());
        return false;
    }
    bool existed = false;
    std::optional<XmlDocument> document = readList(m_filePath, &existed, &m_lastError);
    if (!document)
        return false;

    const QString bookmarkPrefix = prefixFor(*document, kBookmarkNs, QStringLiteral("bookmark"));
    const QString mimePrefix = prefixFor(*document, kMimeNs, QStringLiteral("mime"));
    // Gives up before anything is written, so the file stays as it was.
    if (bookmarkPrefix.isEmpty() || mimePrefix.isEmpty()) {
        m_lastError = QStringLiteral("%1 uses the list's prefixes for other namespaces").arg(m_filePath);
        return false;
    }

    // Two files noted within one clock tick must still come back in the order they were noted.
    QDateTime stamp = QDateTime::currentDateTimeUtc();
    // The stamp ends above all of this program's entries: starting at 500 ms with entries at 500,
    // 700 and 600, it goes to 501, then 701, and stays there. A clock set back is covered in the
    // same way.
    for (const XmlNode& node : document->root.children)
        if (isBookmark(node))
            if (const XmlNode* mine = ourApplication(node); mine && lastUse(node, *mine) >= stamp)
                stamp = lastUse(node, *mine).addMSecs(1);
    const QString now = isoTime(stamp);
    XmlNode* bookmark = nullptr;
    for (XmlNode& node : document->root.children) {
        // Compared as paths: writers differ in which characters of a URI they percent-encode.
        if (isBookmark(node) && fileOnly(QUrl(node.attribute(QStringLiteral("href")))) == file) {
            bookmark = &node;
            break;
        }
    }
    if (!bookmark) {
        XmlNode fresh = XmlNode::element(QStringLiteral("bookmark"), QString(), QStringLiteral("bookmark"));
        fresh.setAttribute(QStringLiteral("href"), QString::fromLatin1(file.toEncoded()));
        fresh.setAttribute(QStringLiteral("added"), now);
        document->root.children.push_back(std::move(fresh));
        // The pointer is taken after push_back(), which may move the nodes; the list of bookmarks
        // does not grow again below, so it stays good.
        bookmark = &document->root.children.back();
    }
    bookmark->setAttribute(QStringLiteral("modified"), now);
    bookmark->setAttribute(QStringLiteral("visited"), now);

    XmlNode* info = bookmark->child(QString(), QStringLiteral("info"));
    if (!info) {
        bookmark->children.push_back(XmlNode::element(QStringLiteral("info"), QString(), QStringLiteral("info")));
        info = &bookmark->children.back();
    }
    XmlNode* metadata = sharedMetadata(*bookmark);
    if (!metadata) {
        XmlNode fresh = XmlNode::element(QStringLiteral("metadata"), QString(), QStringLiteral("metadata"));
        fresh.setAttribute(QStringLiteral("owner"), kMetadataOwner);
        info->children.push_back(std::move(fresh));
        metadata = &info->children.back();
    }
    // A type another program recorded is kept. Inserting at the front moves the siblings, so the
    // applications element is looked up only afterwards.
    if (!metadata->child(kMimeNs, QStringLiteral("mime-type"))) {
        XmlNode mime = XmlNode::element(qualified(mimePrefix, "mime-type"), kMimeNs, QStringLiteral("mime-type"));
        mime.setAttribute(QStringLiteral("type"), kPdfMimeType);
        metadata->children.insert(metadata->children.begin(), std::move(mime));
    }
    XmlNode* apps = metadata->child(kBookmarkNs, QStringLiteral("applications"));
    if (!apps) {
        metadata->children.push_back(
            XmlNode::element(qualified(bookmarkPrefix, "applications"), kBookmarkNs, QStringLiteral("applications")));
        apps = &metadata->children.back();
    }
    XmlNode* app = ourApplication(*bookmark);
    if (!app) {
        XmlNode fresh =
            XmlNode::element(qualified(bookmarkPrefix, "application"), kBookmarkNs, QStringLiteral("application"));
        fresh.setAttribute(QStringLiteral("name"), kApplicationName);
        apps->children.push_back(std::move(fresh));
        app = &apps->children.back();
    }
    app->setAttribute(QStringLiteral("exec"), kExec);
    app->setAttribute(QStringLiteral("modified"), now);
    // A missing or unreadable count is 0 and becomes 1. The cap keeps 0x7fffffff from growing
    // further, so the number still fits a signed 32-bit integer.
    const uint count = app->attribute(QStringLiteral("count")).toUInt();
    app->setAttribute(QStringLiteral("count"), QString::number(qMin(count, 0x7fffffffu - 1) + 1));

    // Keep only the newest of this program's entries.
    std::vector<std::pair<QDateTime, XmlNode*>> ours;
    for (XmlNode& node : document->root.children)
        if (isBookmark(node))
            if (const XmlNode* mine = ourApplication(node))
                ours.emplace_back(lastUse(node, *mine), &node);
    if (ours.size() > size_t(kStoredEntries)) {
        // The entry just noted carries the newest stamp, so it sorts first. A bookmark that other
        // programs also use loses just this program's element and stays in the list.
        std::stable_sort(ours.begin(), ours.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<const XmlNode*> drop;
        for (size_t i = kStoredEntries; i < ours.size(); ++i)
            if (removeOurApplication(*ours[i].second))
                drop.push_back(ours[i].second);
        removeNodes(document->root.children, drop);
    }
    if (!writeList(m_filePath, *document, existed, &m_lastError))
        return false;
    remember(*document);
    return true;
}

QList<QUrl> RecentDocuments::recentDocumentURLs()
{
    // Must come before the lock: a queued note needs m_mutex, so waiting with it held would never
    // end.
    waitForBackgroundNotes();
    std::lock_guard lock(m_mutex);
    // Taken before reading: if the file changes during the read, the cached stamp is the older one
    // and the next call reads again.
    const std::optional<FileStamp> stamp = stampOf(m_filePath);
    if (!stamp)
        return {};
    // The list is shared with every program and can be megabytes long: read it again only
    // when it changed since we last read or wrote it.
    if (stamp != m_cachedStamp) {
        bool existed = false;
        std::optional<XmlDocument> document = readList(m_filePath, &existed, &m_lastError);
        if (!document)
            return {};
        m_cachedStamp = stamp;
        m_cachedEntries = offeredEntries(*document);
    }

    QList<QUrl> urls;
    // Files are checked at each call since they can vanish while the list stays the same. The
    // maximum counts files found, not entries: with 12 entries, 3 of them gone, and a maximum of
    // 10, 9 URLs come back.
    for (const Entry& entry : m_cachedEntries) {
        if (urls.size() >= m_maximumCount)
            break;
        if (!urls.contains(entry.url) && FileNames::isRegularFile(FileNames::pathFromFileURL(entry.url)))
            urls.append(entry.url);
    }
    return urls;
}

bool RecentDocuments::clearRecentDocuments()
{
    waitForBackgroundNotes();
    std::lock_guard lock(m_mutex);
    bool existed = false;
    std::optional<XmlDocument> document = readList(m_filePath, &existed, &m_lastError);
    if (!document)
        return false;
    // Nothing to clear, and no empty file is created.
    if (!existed)
        return true;

    bool changed = false;
    std::vector<const XmlNode*> drop;
    for (XmlNode& node : document->root.children) {
        if (isBookmark(node) && ourApplication(node)) {
            changed = true;
            if (removeOurApplication(node))
                drop.push_back(&node);
        }
    }
    // Dropped after the loop, because removing nodes inside it would invalidate the iteration and
    // the collected pointers.
    removeNodes(document->root.children, drop);
    // A list without entries of ours is not rewritten, so other programs see no change.
    if (changed && !writeList(m_filePath, *document, existed, &m_lastError))
        return false;
    remember(*document);
    return true;
}
