#include "pageseditor/PDFCollectionViewItem.h"

#include "controls/ZVNumberBubble.h"
#include "pageseditor/PDFCollectionView.h"
#include "pageseditor/PDFPagesModel.h"
#include "pageseditor/PagesEditorConstants.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QPainter>

namespace {

constexpr qreal kSelectionBorder = 4.0;

} // namespace

PDFCollectionViewItem::PDFCollectionViewItem(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_labelView(new ZVNumberBubble)
{
    m_labelView->setAttribute(Qt::WA_DontShowOnScreen);
}

PDFCollectionViewItem::~PDFCollectionViewItem()
{
    delete m_labelView;
}

QSize PDFCollectionViewItem::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return PagesEditor::kItemSize;
}

void PDFCollectionViewItem::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* grid = qobject_cast<const PDFCollectionView*>(option.widget);
    const bool isPrimary = !grid || grid->isPrimary();
    ZVTheme* theme = ZVThemeProvider::current();
    const QRect cell = option.rect;
    const QRect thumbArea(
        QPoint(cell.x() + (cell.width() - PagesEditor::kThumbnailPictureSize.width()) / 2, cell.y() + 4),
        PagesEditor::kThumbnailPictureSize);

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QImage thumb = grid ? grid->pagesModel()->thumbnailAt(index.row()) : QImage();
    QRect pageRect;
    if (!thumb.isNull()) {
        // A thumbnail is drawn to fit the area; one that fits is put there as it is (scaling it, even
        // by a pixel, cost each paint a smooth resampling spread over Qt's threads).
        const bool fits = thumb.width() <= thumbArea.width() && thumb.height() <= thumbArea.height();
        const QSize fitted = fits ? thumb.size() : thumb.size().scaled(thumbArea.size(), Qt::KeepAspectRatio);
        pageRect = QRect(QPoint(thumbArea.x() + (thumbArea.width() - fitted.width()) / 2,
                                thumbArea.y() + (thumbArea.height() - fitted.height()) / 2),
                         fitted);
        painter->drawImage(pageRect, thumb);
    } else {
        const QSize blank = QSize(85, 110).scaled(thumbArea.size(), Qt::KeepAspectRatio);
        pageRect = QRect(QPoint(thumbArea.x() + (thumbArea.width() - blank.width()) / 2, thumbArea.y()), blank);
        painter->fillRect(pageRect, theme->pageBackgroundColor());
    }
    painter->setPen(QPen(theme->borderColor(), 1));
    painter->drawRect(pageRect.adjusted(0, 0, -1, -1));

    if (option.state & QStyle::State_Selected) {
        QPen border(isPrimary ? theme->primaryColor() : theme->secondaryColor(), kSelectionBorder);
        border.setJoinStyle(Qt::MiterJoin);
        painter->setPen(border);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(cell).adjusted(kSelectionBorder / 2, kSelectionBorder / 2, -kSelectionBorder / 2,
                                                -kSelectionBorder / 2));
    }
    painter->restore();

    // Drawn straight into the grid: a picture of the bubble widget for each number cost about a
    // millisecond, and after pages come in every number on screen is new (20 ms of one paint).
    painter->save();
    painter->setFont(m_labelView->font());
    const int width = std::max(PagesEditor::kNumberBubbleHeight,
                               painter->fontMetrics().horizontalAdvance(QString::number(index.row() + 1)) + 8);
    const QPoint at(cell.x() + (cell.width() - width) / 2, thumbArea.bottom() + 6);
    ZVNumberBubble::draw(*painter, QRectF(at, QSizeF(width, width)), 0, isPrimary, index.row() + 1);
    painter->restore();
}
