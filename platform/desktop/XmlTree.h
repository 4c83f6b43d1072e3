#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// A small XML tree that keeps what it read — elements with their prefixes, namespace
// declarations and attributes in order, text, comments, processing instructions — so a file
// shared with other programs can be read, changed in a few places and written back without
// losing or rewriting the parts that belong to them. Whitespace between elements is not kept;
// the writer indents instead.
struct XmlNode {
    enum class Kind { Element, Text, Comment, ProcessingInstruction, Dtd };

    struct Attribute {
        QString qualifiedName;
        QString namespaceUri;
        QString name;
        QString value;
    };
    struct NamespaceDeclaration {
        QString prefix; // empty for the default namespace
        QString uri;
    };

    Kind kind = Kind::Element;
    QString qualifiedName; // elements; the target of a processing instruction
    QString namespaceUri;  // elements
    QString name;          // elements: the local name
    QString text;          // text, comment, processing instruction data, DTD
    QList<NamespaceDeclaration> namespaceDeclarations;
    QList<Attribute> attributes;
    std::vector<XmlNode> children;

    bool isElement(const QString& uri, const QString& localName) const
    {
        return kind == Kind::Element && name == localName && namespaceUri == uri;
    }
    QString attribute(const QString& qualified) const;
    // Replaces the value of an attribute of that qualified name, or appends the attribute.
    void setAttribute(const QString& qualified, const QString& value);
    // The first child element with that namespace and local name, or null.
    XmlNode* child(const QString& uri, const QString& localName);
    const XmlNode* child(const QString& uri, const QString& localName) const;

    static XmlNode element(const QString& qualifiedName, const QString& uri, const QString& localName);
};

struct XmlDocument {
    // Comments, processing instructions and the DTD before and after the root element.
    std::vector<XmlNode> prolog;
    XmlNode root;
    std::vector<XmlNode> epilog;
};

namespace XmlTree {

struct Limits {
    int maxDepth = 64;
    qsizetype maxNodes = 2'000'000;
};

// Strict: any XML error, an entity reference that was not resolved, or a breach of the limits
// gives no document and a reason in `error`.
std::optional<XmlDocument> parse(const QByteArray& bytes, QString* error, const Limits& limits = {});

QByteArray serialize(const XmlDocument& document);

} // namespace XmlTree
