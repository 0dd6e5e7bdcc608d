#include "pages/iDeviceSourceList.h"

#include <stdexcept>

#include "controls/FocusMark.h"
#include "device/iPhone.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The rows have a fixed background, so their texts have fixed colours that read on it (at least
// 4.5:1) whatever the desktop's palette; the chosen row is a fixed blue with white text.
const QColor kRowBackground(0xD1, 0xD7, 0xDF);
const QColor kHeaderText(0x51, 0x5F, 0x6E);
const QColor kDeviceText(Qt::black);
const QColor kUnavailableText(0x55, 0x55, 0x55);
const QColor kSelectedBackground(0x1C, 0x58, 0xAE);
const QColor kSelectedText(Qt::white);
constexpr int kPictureX = 15, kPictureY = 7, kNameX = 35, kNameBaseline = 20;
constexpr int kPicturePixels = 16;
// Set on a row whose device is listed but cannot be opened (a handheld not paired with this
// computer); its tooltip says why.
constexpr int kUnavailableRole = Qt::UserRole + 1;

QFont listFont()
{
    QFont font(QStringLiteral("Lucida Grande"));
    font.setStyleHint(QFont::SansSerif); // the desktop's sans-serif where Lucida Grande is absent
    font.setPixelSize(iDeviceSourceList::kTextPixelSize);
    return font;
}

// Paints a row as the list shows it: the common background, then the header's bold grey text or
// a device's picture and name.
class DeviceRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const QRect cell = option.rect;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->fillRect(cell, selected ? kSelectedBackground : kRowBackground);
        QFont font = listFont();
        if (index.row() == 0) {
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(kHeaderText);
            painter->drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              index.data(Qt::DisplayRole).toString());
        } else {
            font.setPixelSize(iDeviceSourceList::kTextPixelSize * 8 / 10);
            painter->setFont(font);
            const bool unavailable = index.data(kUnavailableRole).toBool();
            // Greyed: plainly set apart, still easy to read.
            painter->setPen(selected ? kSelectedText : unavailable ? kUnavailableText : kDeviceText);
            const QIcon picture = index.data(Qt::DecorationRole).value<QIcon>();
            picture.paint(painter,
                          QRect(cell.left() + kPictureX, cell.top() + kPictureY, kPicturePixels, kPicturePixels));
            const QString name = index.data(Qt::DisplayRole).toString();
            const QFontMetrics metrics(font);
            const int room = cell.width() - kNameX - 4;
            painter->drawText(cell.left() + kNameX, cell.top() + kNameBaseline,
                              metrics.elidedText(name, Qt::ElideRight, room));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), iDeviceSourceList::kRowHeight};
    }
};

bool sameDevice(const iDeviceSourceList::DeviceValue &a, const iDeviceSourceList::DeviceValue &b)
{
    return a == b; // paths by their exact text, handhelds by the object
}

} // namespace

// The row owns what identifies its device, so removing, moving or clearing rows through the
// list's own calls can never pair a row with another row's device.
class iDeviceSourceList::DeviceRow : public QListWidgetItem {
public:
    static constexpr int kType = QListWidgetItem::UserType;

    DeviceRow(iDeviceSourceList *list, DeviceChoice device) : QListWidgetItem(list, kType), Device(std::move(device)) {}

    const DeviceChoice Device;
};

iDeviceSourceList::iDeviceSourceList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("Listbox1"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setFont(listFont());
    setItemDelegate(new DeviceRowDelegate(this));
    setDragEnabled(false);
    // The header is an ordinary row that can be neither selected nor focused.
    auto *header = new QListWidgetItem(QStringLiteral("SELECT DEVICE"), this);
    header->setFlags(Qt::ItemIsEnabled);
    controls::ShowFocusMark(this);
}

void iDeviceSourceList::AddDevice(const std::string &name, const QIcon &picture, DeviceValue value)
{
    auto *row = new DeviceRow(this, DeviceChoice{name, std::move(value)});
    row->setData(Qt::DisplayRole, QString::fromStdString(name)); // plain text: painted, never parsed
    row->setData(Qt::DecorationRole, picture);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // A handheld that is listed without a connection (not paired) stays selectable, so Next
    // names the reason too; the row shows it at once, greyed with the reason as its tooltip.
    if (const auto *handheld = std::get_if<std::shared_ptr<iPhone>>(&row->Device.value);
        handheld && *handheld && !(*handheld)->IsConnected()) {
        row->setData(kUnavailableRole, true);
        // As a paragraph, so the tooltip wraps instead of running off the screen.
        row->setToolTip(
            QStringLiteral("<p>%1</p>").arg(QString::fromStdString((*handheld)->ConnectionProblem()).toHtmlEscaped()));
    }
}

void iDeviceSourceList::RemoveDevice(const DeviceValue &value)
{
    for (int row = 1; row < count();) {
        const DeviceRow *device = DeviceRowAt(row);
        if (device && sameDevice(device->Device.value, value))
            delete takeItem(row); // the next row moves into this place
        else
            ++row;
    }
}

const iDeviceSourceList::DeviceRow *iDeviceSourceList::DeviceRowAt(int row) const
{
    const QListWidgetItem *at = row >= 0 ? item(row) : nullptr;
    return at && at->type() == DeviceRow::kType ? static_cast<const DeviceRow *>(at) : nullptr;
}

std::string iDeviceSourceList::NameAt(int deviceIndex) const
{
    const DeviceRow *device = DeviceRowAt(deviceIndex + 1);
    if (!device)
        throw std::out_of_range("iDeviceSourceList::NameAt: no device row " + std::to_string(deviceIndex));
    return device->Device.name;
}

std::optional<iDeviceSourceList::DeviceChoice> iDeviceSourceList::SelectedDevice() const
{
    const int row = currentRow();
    const QList<QListWidgetItem *> chosen = selectedItems();
    const DeviceRow *device = DeviceRowAt(row);
    if (!device || chosen.isEmpty() || chosen.front() != device)
        return std::nullopt;
    return device->Device;
}

void iDeviceSourceList::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() == 0)
        return; // a click on the header selects nothing
    if (index.isValid()) {
        const QRect cell = visualRect(index);
        emit CellClick(index.row(), 0, event->position().toPoint().x() - cell.left(),
                       event->position().toPoint().y() - cell.top());
    }
    QListWidget::mousePressEvent(event);
}

void iDeviceSourceList::focusInEvent(QFocusEvent *event)
{
    // With nothing chosen yet the keyboard starts above the first device, on the header, so the
    // first Down chooses the first device (the view would otherwise start on it and move past).
    if (!currentIndex().isValid() && count() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QListWidget::focusInEvent(event);
}

QModelIndex iDeviceSourceList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QListWidget::moveCursor(cursorAction, modifiers);
    if (next.isValid() && next.row() == 0)
        return count() > 1 ? model()->index(1, 0) : QModelIndex();
    return next;
}
