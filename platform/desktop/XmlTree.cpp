#include "desktop/XmlTree.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QString XmlNode::attribute(const QString& qualified) const
{
    for (const Attribute& a : attributes)
        if (a.qualifiedName == qualified)
            return a.value;
    return {};
}

void XmlNode::setAttribute(const QString& qualified, const QString& value)
{
    for (Attribute& a : attributes) {
        if (a.qualifiedName == qualified) {
            a.value = value;
            return;
        }
    }
    const qsizetype colon = qualified.indexOf(u':');
    attributes.append({qualified, QString(), colon < 0 ? qualified : qualified.mid(colon + 1), value});
}

XmlNode* XmlNode::child(const QString& uri, const QString& localName)
{
    for (XmlNode& c : children)
        if (c.isElement(uri, localName))
            return &c;
    return nullptr;
}

const XmlNode* XmlNode::child(const QString& uri, const QString& localName) const
{
    return const_cast<XmlNode*>(this)->child(uri, localName);
}

XmlNode XmlNode::element(const QString& qualifiedName, const QString& uri, const QString& localName)
{
    XmlNode node;
    node.kind = Kind::Element;
    node.qualifiedName = qualifiedName;
    node.namespaceUri = uri;
    node.name = localName;
    return node;
}

namespace XmlTree {

namespace {

bool isBlank(const QString& text)
{
    for (QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

// Whitespace only matters inside elements that hold nothing but text.
void dropLayoutWhitespace(XmlNode& node)
{
    std::erase_if(node.children, [](const XmlNode& c) { return c.kind == XmlNode::Kind::Text && isBlank(c.text); });
}

void write(QXmlStreamWriter& out, const XmlNode& node)
{
    switch (node.kind) {
    case XmlNode::Kind::Element:
        out.writeStartElement(node.qualifiedName);
        for (const XmlNode::NamespaceDeclaration& ns : node.namespaceDeclarations)
            out.writeAttribute(ns.prefix.isEmpty() ? QStringLiteral("xmlns") : "xmlns:" + ns.prefix, ns.uri);
        for (const XmlNode::Attribute& a : node.attributes)
            out.writeAttribute(a.qualifiedName, a.value);
        for (const XmlNode& c : node.children)
            write(out, c);
        out.writeEndElement();
        break;
    case XmlNode::Kind::Text:
        out.writeCharacters(node.text);
        break;
    case XmlNode::Kind::Comment:
        out.writeComment(node.text);
        break;
    case XmlNode::Kind::ProcessingInstruction:
        out.writeProcessingInstruction(node.qualifiedName, node.text);
        break;
    case XmlNode::Kind::Dtd:
        out.writeDTD(node.text);
        break;
    }
}

} // namespace

std::optional<XmlDocument> parse(const QByteArray& bytes, QString* error, const Limits& limits)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };

    QXmlStreamReader in(bytes);
    in.setEntityExpansionLimit(1024);
    XmlDocument document;
    // A list holds thousands of elements with the same few names: share one copy of each.
    std::vector<QString> names;
    auto intern = [&names](QStringView text) -> QString {
        for (const QString& known : names)
            if (known == text)
                return known;
        if (names.size() >= 64)
            return text.toString();
        names.push_back(text.toString());
        return names.back();
    };
    bool rootSeen = false;
    std::vector<XmlNode*> open;        // the path from the root to the element being read
    std::vector<bool> openHasElements; // for each of them: has it an element child yet
    qsizetype nodes = 0;

    auto place = [&](XmlNode node) {
        if (!open.empty())
            open.back()->children.push_back(std::move(node));
        else if (rootSeen)
            document.epilog.push_back(std::move(node));
        else
            document.prolog.push_back(std::move(node));
    };

    while (!in.atEnd()) {
        const QXmlStreamReader::TokenType token = in.readNext();
        if (in.hasError())
            break;
        if (++nodes > limits.maxNodes)
            return fail(QStringLiteral("too many nodes"));
        switch (token) {
        case QXmlStreamReader::StartElement: {
            if (open.empty() && rootSeen)
                return fail(QStringLiteral("more than one root element"));
            if (int(open.size()) >= limits.maxDepth)
                return fail(QStringLiteral("elements nested too deeply"));
            XmlNode node = XmlNode::element(intern(in.qualifiedName()), intern(in.namespaceUri()), intern(in.name()));
            for (const QXmlStreamNamespaceDeclaration& ns : in.namespaceDeclarations())
                node.namespaceDeclarations.append({intern(ns.prefix()), intern(ns.namespaceUri())});
            const QXmlStreamAttributes attributes = in.attributes();
            node.attributes.reserve(attributes.size());
            for (const QXmlStreamAttribute& a : attributes) {
                // Defaults filled in from a DTD were not in the file and are not written back.
                if (a.isDefault())
                    continue;
                node.attributes.append(
                    {intern(a.qualifiedName()), intern(a.namespaceUri()), intern(a.name()), a.value().toString()});
            }
            if (open.empty()) {
                rootSeen = true;
                document.root = std::move(node);
                open.push_back(&document.root);
            } else {
                openHasElements.back() = true;
                open.back()->children.push_back(std::move(node));
                open.push_back(&open.back()->children.back());
            }
            openHasElements.push_back(false);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (openHasElements.back())
                dropLayoutWhitespace(*open.back());
            open.pop_back();
            openHasElements.pop_back();
            break;
        case QXmlStreamReader::Characters: {
            if (open.empty())
                break; // whitespace outside the root
            // Whitespace between elements is layout, not content.
            if (in.isWhitespace() && openHasElements.back())
                break;
            // Adjacent pieces (text, then CDATA) become one text node.
            std::vector<XmlNode>& siblings = open.back()->children;
            if (!siblings.empty() && siblings.back().kind == XmlNode::Kind::Text) {
                siblings.back().text += in.text();
            } else {
                XmlNode text;
                text.kind = XmlNode::Kind::Text;
                text.text = in.text().toString();
                siblings.push_back(std::move(text));
            }
            break;
        }
        case QXmlStreamReader::Comment: {
            XmlNode comment;
            comment.kind = XmlNode::Kind::Comment;
            comment.text = in.text().toString();
            place(std::move(comment));
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            XmlNode pi;
            pi.kind = XmlNode::Kind::ProcessingInstruction;
            pi.qualifiedName = in.processingInstructionTarget().toString();
            pi.text = in.processingInstructionData().toString();
            place(std::move(pi));
            break;
        }
        case QXmlStreamReader::DTD: {
            XmlNode dtd;
            dtd.kind = XmlNode::Kind::Dtd;
            dtd.text = in.text().toString();
            place(std::move(dtd));
            break;
        }
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("unknown entity &%1;").arg(in.name()));
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::NoToken:
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
            break;
        }
    }
    if (in.hasError())
        return fail(QStringLiteral("line %1: %2").arg(in.lineNumber()).arg(in.errorString()));
    if (!rootSeen)
        return fail(QStringLiteral("no root element"));
    return document;
}

QByteArray serialize(const XmlDocument& document)
{
    QByteArray bytes;
    QXmlStreamWriter out(&bytes);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(2);
    out.writeStartDocument();
    for (const XmlNode& node : document.prolog)
        write(out, node);
    write(out, document.root);
    for (const XmlNode& node : document.epilog)
        write(out, node);
    out.writeEndDocument();
    return bytes;
}

} // namespace XmlTree
