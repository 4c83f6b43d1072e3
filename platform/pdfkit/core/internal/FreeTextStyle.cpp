/*
 * Turns the style of a free text into CSS and XHTML strings and reads such strings back into a
 * `TextStyle`. Both readers overwrite only what the input names, so a caller can layer sources by
 * calling them in turn, the strongest last. The rich text reader passes the body's style through
 * the CSS reader first and then lets the first visible run of text override it. The two writers
 * build their strings from the same font, colour and alignment and keep no state.
 */
#include "pdfkit/core/internal/FreeTextStyle.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>

namespace zvfreetext {

namespace {

// Exclusive upper bound in points, applied to sizes from CSS and from rich text alike.
constexpr qreal kLargestSize = 10000;

// A CSS length in points ("12pt", "12.5", "16px"); 0 when it is none.
qreal pointsOf(const QString& value)
{
    // The pattern takes no sign, percentage or other unit, so "-5pt", "120%" and "1.2em" all yield
    // 0, which callers treat as no size given.
    static const QRegularExpression length(QStringLiteral(R"(^\s*([0-9]*\.?[0-9]+)\s*(pt|px)?\s*$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = length.match(value);
    if (!m.hasMatch())
        return 0;
    qreal v = m.captured(1).toDouble();
    // CSS has 96 pixels and 72 points to the inch, so "16px" gives 16 * 72 / 96 = 12. A bare
    // number counts as points.
    if (m.captured(2).compare(QLatin1String("px"), Qt::CaseInsensitive) == 0)
        v = v * 72.0 / 96.0;
    return std::isfinite(v) && v > 0 && v < kLargestSize ? v : 0;
}

// The first family of a CSS family list, unquoted.
QString firstFamily(const QString& list)
{
    for (QString family : list.split(QLatin1Char(','))) {
        family = family.trimmed();
        family.remove(QLatin1Char('"'));
        family.remove(QLatin1Char('\''));
        family = family.trimmed();
        // Empty entries are passed over: ", Arial" gives Arial. A list with no name in it gives an
        // empty string, which callers must check before overwriting a family.
        if (!family.isEmpty())
            return family;
    }
    return {};
}

// Returns nothing for an unknown word, so the caller keeps the weight it already has. Numeric
// weights count as bold from 600 up: "500" is false, "600" is true.
std::optional<bool> boldOf(const QString& value)
{
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("bold") || v == QLatin1String("bolder"))
        return true;
    if (v == QLatin1String("normal") || v == QLatin1String("lighter"))
        return false;
    bool ok = false;
    const int weight = v.toInt(&ok);
    if (ok)
        return weight >= 600;
    return std::nullopt;
}

std::optional<bool> italicOf(const QString& value)
{
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("italic") || v == QLatin1String("oblique"))
        return true;
    if (v == QLatin1String("normal"))
        return false;
    return std::nullopt;
}

// Justified text has no value of its own here and maps to left (0); -1 tells the caller to leave
// the alignment alone.
int quaddingOf(const QString& value)
{
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("center"))
        return 1;
    if (v == QLatin1String("right"))
        return 2;
    if (v == QLatin1String("left") || v == QLatin1String("justify"))
        return 0;
    return -1;
}

// The font shorthand: style and weight words, a size ("12pt" or "12pt/14pt") and the family list,
// in CSS's order or in the order some writers use (family first). Words it does not name reset to
// normal, as in CSS.
void readFontShorthand(const QString& value, TextStyle* style)
{
    // A quoted name stays one token, spaces included; anything else splits at white space or
    // quotes.
    static const QRegularExpression word(QStringLiteral(R"("[^"]*"|'[^']*'|[^\s"']+)"));
    QStringList family;
    bool bold = false, italic = false;
    for (auto it = word.globalMatch(value); it.hasNext();) {
        const QString token = it.next().captured(0);
        const QString lower = token.toLower();
        // The line height after the slash is dropped: "12pt/14pt" becomes "12pt".
        const QString length = lower.section(QLatin1Char('/'), 0, 0);
        // A size must carry its unit here, since a bare number such as 700 is a weight and would
        // otherwise be read as 700 points.
        const bool hasUnit = length.endsWith(QLatin1String("pt")) || length.endsWith(QLatin1String("px"));
        if (const qreal size = hasUnit ? pointsOf(length) : 0; size > 0) {
            style->size = size;
        } else if (lower == QLatin1String("bold") || lower == QLatin1String("bolder") || lower == QLatin1String("600")
                   || lower == QLatin1String("700") || lower == QLatin1String("800") || lower == QLatin1String("900")) {
            bold = true;
        } else if (lower == QLatin1String("italic") || lower == QLatin1String("oblique")) {
            italic = true;
        } else if (lower != QLatin1String("normal")) {
            // Commas stay attached to the words, so joining the tokens with spaces restores the
            // list: "Times New Roman, serif" comes back whole and its first family is Times New
            // Roman.
            family.push_back(token);
        }
    }
    // Assigned even when no such word occurred, unlike size and family, which keep their old
    // values if the shorthand lacks them.
    style->bold = bold;
    style->italic = italic;
    if (const QString first = firstFamily(family.join(QLatin1Char(' '))); !first.isEmpty())
        style->family = first;
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Anything but 1 and 2, the unset -1 included, is written as left.
QString alignmentName(int quadding)
{
    return quadding == 1 ? QStringLiteral("center") : quadding == 2 ? QStringLiteral("right") : QStringLiteral("left");
}

} // namespace

void readCss(const QString& css, TextStyle* style)
{
    // Declarations apply in order and later ones win. "font-weight: bold; font: 12pt Arial"
    // therefore ends up not bold, while the reverse order ends up bold.
    for (const QString& declaration : css.split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        // Skips the empty piece after a trailing semicolon, and pieces with no colon or no name
        // before it.
        if (colon <= 0)
            continue;
        const QString name = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1).trimmed();
        if (name == QLatin1String("font")) {
            readFontShorthand(value, style);
        } else if (name == QLatin1String("font-family")) {
            if (const QString family = firstFamily(value); !family.isEmpty())
                style->family = family;
        } else if (name == QLatin1String("font-size")) {
            if (const qreal size = pointsOf(value); size > 0)
                style->size = size;
        } else if (name == QLatin1String("font-weight")) {
            if (const auto bold = boldOf(value))
                style->bold = bold;
        } else if (name == QLatin1String("font-style")) {
            if (const auto italic = italicOf(value))
                style->italic = italic;
        } else if (name == QLatin1String("color")) {
            if (const QColor color(value); color.isValid())
                style->color = color;
        } else if (name == QLatin1String("text-align")) {
            if (const int q = quaddingOf(value); q >= 0)
                style->quadding = q;
        }
    }
}

void readRichText(const QString& xhtml, TextStyle* style)
{
    // The XML declaration is no HTML; the document would show it as text.
    QString html = xhtml;
    static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    html.remove(declaration);
    // Qt applies no style given to <body>: it is kept as a wrapper around the rest.
    static const QRegularExpression body(QStringLiteral(R"(<body([^>]*)\sstyle\s*=\s*("[^"]*"|'[^']*')([^>]*)>)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (const auto m = body.match(html); m.hasMatch()) {
        QString css = m.captured(2);
        // Strips the quotes that the pattern captured around the attribute value; it matches at
        // least the two of them, so the length cannot go negative.
        css = css.mid(1, css.size() - 2);
        readCss(css, style);
    }
    QTextDocument document;
    document.setHtml(html);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // White space alone shows no style, so the search goes on to the first run with
            // visible text. If there is none, only the body's style has been applied.
            if (!fragment.isValid() || fragment.text().trimmed().isEmpty())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // Each property is tested for presence first, because the getters return defaults for
            // unset ones and would overwrite what the body gave. With 10pt red on the body and
            // 14pt on the span, the result is 14pt red.
            if (format.hasProperty(QTextFormat::FontFamilies)) {
                const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
                if (!families.isEmpty() && !families.first().trimmed().isEmpty())
                    style->family = firstFamily(families.first());
            }
            if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0
                && format.fontPointSize() < kLargestSize)
                style->size = format.fontPointSize();
            if (format.hasProperty(QTextFormat::FontWeight))
                style->bold = format.fontWeight() >= QFont::DemiBold;
            if (format.hasProperty(QTextFormat::FontItalic))
                style->italic = format.fontItalic();
            if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
                style->color = format.foreground().color();
            // Alignment belongs to the paragraph, not the run, hence the block's format.
            if (block.blockFormat().hasProperty(QTextFormat::BlockAlignment)) {
                const Qt::Alignment a = block.blockFormat().alignment();
                style->quadding = a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : 0;
            }
            return;
        }
    }
}

QString cssFor(const QFont& font, const QColor& color, int quadding)
{
    QString family = font.family();
    // The name goes between double quotes below, so a quote within it would end it early.
    family.remove(QLatin1Char('"'));
    // The shorthand must come before weight and style, since reading it resets both. A font sized
    // in pixels reports a point size of -1 and is written as 12pt.
    QString css = QStringLiteral("font: %1pt \"%2\"; font-weight: %3; font-style: %4")
                      .arg(font.pointSizeF() > 0 ? font.pointSizeF() : 12)
                      .arg(family)
                      .arg(font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"))
                      .arg(font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"));
    if (color.isValid())
        css += QStringLiteral("; color: %1").arg(color.toRgb().name());
    css += QStringLiteral("; text-align: %1").arg(alignmentName(quadding));
    return css;
}

QString richTextFor(const QString& text, const QFont& font, const QColor& color, int quadding)
{
    QString family = font.family();
    family.remove(QLatin1Char('"'));
    // The family stands unquoted and escaped because this CSS sits inside a double-quoted
    // attribute.
    QString css = QStringLiteral("font-size:%1pt;text-align:%2;font-weight:%3;font-style:%4;font-family:%5")
                      .arg(font.pointSizeF() > 0 ? font.pointSizeF() : 12)
                      .arg(alignmentName(quadding))
                      .arg(font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"))
                      .arg(font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"))
                      .arg(family.toHtmlEscaped());
    if (color.isValid())
        css += QStringLiteral(";color:%1").arg(color.toRgb().name());
    QString xhtml = QStringLiteral("<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\" "
                                   "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xfa:spec=\"2.0.2\" "
                                   "style=\"%1\">")
                        .arg(css);
    QString lines = text;
    // CRLF pairs go first, or each would become two line ends: "a\r\nb\rc" gives three paragraphs,
    // not four.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An empty line still gets its paragraph, which keeps blank lines. Both arguments are filled
    // in one call, so a "%1" typed in the text is not taken for a placeholder.
    for (const QString& line : lines.split(QLatin1Char('\n')))
        xhtml += QStringLiteral("<p dir=\"ltr\"><span style=\"%1\">%2</span></p>").arg(css, escaped(line));
    xhtml += QStringLiteral("</body>");
    return xhtml;
}

} // namespace zvfreetext
