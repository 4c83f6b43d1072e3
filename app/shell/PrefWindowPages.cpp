#include "shell/PrefWindowController.h"

#include "document/ZVDefaults.h"
#include "engine/PDFToolMode.h"
#include "annotations/ZVSettingsKeys.h"
#include "shell/PreferenceControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using namespace PreferenceControls;

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

QCheckBox* checkBox(const QString& title, const char* settingKey, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(key(settingKey));
    box->setAccessibleName(title);
    bindCheckBox(box, key(settingKey));
    return box;
}

QComboBox* choice(const QString& title, const char* settingKey, const QList<std::pair<QString, int>>& items,
                  QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(key(settingKey));
    combo->setAccessibleName(title);
    for (const auto& [text, value] : items)
        combo->addItem(text, value);
    bindChoice(combo, key(settingKey));
    return combo;
}

} // namespace

QWidget* makeGeneralPreferences()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("generalContentsView"));
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setLabelAlignment(Qt::AlignRight);

    const QString launchTitle = QObject::tr("At launch, open");
    form->addRow(launchTitle,
                 choice(launchTitle, ZVDefaults::LaunchWithKey,
                        {{QObject::tr("A new window with a start tab"), int(ZVLaunchWith::none)},
                         {QObject::tr("The windows open at the last quit"), int(ZVLaunchWith::lastOpenedWindows)}},
                        page));

    const QString authorTitle = QObject::tr("Author of new annotations");
    auto* author = new QLineEdit(page);
    author->setObjectName(key(ZVUserNameKey));
    author->setAccessibleName(authorTitle);
    author->setMinimumWidth(220);
    bindLineEdit(author, key(ZVUserNameKey), ZVDefaults::fullUserName());
    form->addRow(authorTitle, author);

    const QString zoomTitle = QObject::tr("Zoom of a newly opened document");
    form->addRow(zoomTitle, choice(zoomTitle, ZVDefaults::DefaultScaleModeKey,
                                   {{QObject::tr("Actual size"), int(PDFViewScaleMode::none)},
                                    {QObject::tr("Fit width"), int(PDFViewScaleMode::fitWidth)},
                                    {QObject::tr("Fit page"), int(PDFViewScaleMode::fitPage)}},
                                   page));

    form->addRow(QString(), checkBox(QObject::tr("Reopen documents where I stopped reading"),
                                     ZVDefaults::RememberLastPositionKey, page));
    form->addRow(QString(), checkBox(QObject::tr("Always show the sidebar"), ZVDefaults::AlwaysShowSidebarKey, page));
    form->addRow(QString(), checkBox(QObject::tr("Ask before closing a document with changes"),
                                     ZVDefaults::SavingPromptKey, page));
    form->addRow(QString(),
                 checkBox(QObject::tr("Remember the colour theme"), ZVDefaults::RememberCurrentThemeKey, page));
    form->addRow(QString(),
                 checkBox(QObject::tr("Keep no list of recently opened files"), ZVDefaults::DisableHistoryKey, page));
    return page;
}

QWidget* makeAdvancedPreferences()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("advancedContentsView"));
    auto* column = new QVBoxLayout(page);
    auto* heading = new QLabel(QObject::tr("Style of new annotations"), page);
    column->addWidget(heading);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    const QString colourHeader = QObject::tr("Colour");
    const QString widthHeader = QObject::tr("Line width");
    const QString styleHeader = QObject::tr("Line style");
    grid->addWidget(new QLabel(colourHeader, page), 0, 1);
    grid->addWidget(new QLabel(widthHeader, page), 0, 2);
    grid->addWidget(new QLabel(styleHeader, page), 0, 3);

    struct Row {
        QString kind;
        const char* colorKey;
        const char* widthKey;
        const char* styleKey;
    };
    // Named as the tools are everywhere else (the Tools menu, the annotation bar).
    const auto tool = [](PDFToolMode mode) {
        return QCoreApplication::translate("PDFToolMode", PDFToolModeTitle(mode));
    };
    const QList<Row> rows = {
        {tool(PDFToolModeHighlight), ZVAnnHighlightColorKey, nullptr, nullptr},
        {tool(PDFToolModeUnderline), ZVAnnUnderlineColorKey, nullptr, nullptr},
        {tool(PDFToolModeStrikeOut), ZVAnnStrikeOutColorKey, nullptr, nullptr},
        {tool(PDFToolModeFreeText), ZVAnnFreeTextColorKey, nullptr, nullptr},
        {tool(PDFToolModeInk), ZVAnnInkColorKey, ZVAnnInkLineWidthKey, nullptr},
        {tool(PDFToolModeLine), ZVAnnLineColorKey, ZVAnnLineLineWidthKey, ZVAnnLineLineTypeKey},
        {tool(PDFToolModeCircle), ZVAnnCircleColorKey, ZVAnnCircleLineWidthKey, ZVAnnCircleLineTypeKey},
        {tool(PDFToolModeSquare), ZVAnnSquareColorKey, ZVAnnSquareLineWidthKey, ZVAnnSquareLineTypeKey},
    };
    int line = 1;
    for (const Row& row : rows) {
        grid->addWidget(new QLabel(row.kind, page), line, 0, Qt::AlignRight);
        auto* well = new ZVColorWell(key(row.colorKey), row.kind + QStringLiteral(" ") + colourHeader.toLower(), page);
        well->setObjectName(key(row.colorKey));
        grid->addWidget(well, line, 1);
        if (row.widthKey) {
            auto* width = new QSpinBox(page);
            width->setObjectName(key(row.widthKey));
            width->setAccessibleName(row.kind + QStringLiteral(" ") + widthHeader.toLower());
            width->setRange(0, 20);
            width->setSuffix(QObject::tr(" pt"));
            bindSpinBox(width, key(row.widthKey));
            grid->addWidget(width, line, 2);
        }
        if (row.styleKey) {
            auto* style = new QComboBox(page);
            style->setObjectName(key(row.styleKey));
            style->setAccessibleName(row.kind + QStringLiteral(" ") + styleHeader.toLower());
            style->addItem(QObject::tr("Solid"), 0);
            style->addItem(QObject::tr("Dashed"), 1);
            bindChoice(style, key(row.styleKey));
            grid->addWidget(style, line, 3);
        }
        ++line;
    }
    grid->setColumnStretch(4, 1);
    column->addLayout(grid);
    column->addStretch(1);
    return page;
}
