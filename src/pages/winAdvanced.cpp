#include "pages/winAdvanced.h"

#include "controls/AnchorLayout.h"
#include "controls/Contrast.h"
#include "controls/FocusMark.h"
#include "controls/Icons.h"
#include "controls/PageToolbar.h"
#include "controls/TavoSourceList.h"
#include "device/iPod.h"
#include "devicedb/Playlist.h"
#include "pages/CopyStart.h"
#include "platform/Ui.h"
#include "platform/UsageLog.h"
#include "trackselection/MediaKind.h"
#include "trackselection/TrackSortProxy.h"
#include "trackselection/TrackTableModel.h"
#include "trackselection/TrackTotals.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

Q_DECLARE_METATYPE(std::shared_ptr<Playlist>)

namespace {

constexpr QRgb kStripe = 0xE7EDF6;
constexpr QRgb kSelectedFocused = 0x3D80DF;
constexpr QRgb kSelectedUnfocused = 0xCBCBCB;
constexpr QRgb kEdgeGrey = 0x999999;

// Column widths in pixels; 0 marks the three text columns that take 22% of the list's width.
constexpr int kColumnWidths[TrackTableModel::ColumnCount] = {7, 28, 0, 0, 0, 100, 45, 35, 40};
constexpr int kShareOfWidthPercent = 22;

// Stripes the even rows and colours the selected one, by row number in the view, so the
// stripes stay put through a sort. A fixed background gets the fixed ink that reads on it (black
// on the stripes and on both selection colours); the odd rows keep the palette's colours, so a
// dark theme stays readable.
class RowPainter : public QStyledItemDelegate {
public:
    explicit RowPainter(QTableView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        const bool selected = option.state & QStyle::State_Selected;
        cell.state &= ~QStyle::State_Selected;
        if (selected) {
            const QColor ground(m_view->hasFocus() ? kSelectedFocused : kSelectedUnfocused);
            painter->fillRect(option.rect, ground);
            // The check box keeps its own colours: its mark is drawn in the text colour on the
            // box's own light ground.
            if (index.column() != TrackTableModel::CheckColumn)
                cell.palette.setColor(QPalette::Text, controls::ReadableInk(ground));
        } else if (index.row() % 2 == 0) {
            painter->fillRect(option.rect, QColor(kStripe));
            cell.palette.setColor(QPalette::Text, Qt::black);
            cell.palette.setColor(QPalette::Base, Qt::white); // the check box: a white box, a black mark
        }
        QStyledItemDelegate::paint(painter, cell, index);
    }

    // Space (or Select) marks the current row whichever of its cells has the keyboard, as a
    // click on its check box does: the row is what is selected.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() == QEvent::KeyPress && index.column() != TrackTableModel::CheckColumn) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Select) {
                const QModelIndex check = index.siblingAtColumn(TrackTableModel::CheckColumn);
                const bool checked = check.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                return model->setData(check, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    QTableView *m_view;
};

QLabel *totalsLabel(QWidget *page, const char *name)
{
    auto *label = new QLabel(page);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame *greyEdge(QWidget *page, const char *name)
{
    auto *edge = new QFrame(page);
    edge->setObjectName(QLatin1String(name));
    edge->setFrameShape(QFrame::NoFrame);
    QPalette palette = edge->palette();
    palette.setColor(QPalette::Window, QColor(kEdgeGrey));
    edge->setPalette(palette);
    edge->setAutoFillBackground(true);
    return edge;
}

QFont listFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Lucida Grande"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setPixelSize(12);
    return font;
}

SourceListItemPtr entry(const QString &name, const QString &icon, QVariant tag)
{
    auto item = std::make_shared<TavoSourceListItem>();
    item->Name = name;
    item->Icon = Icons::Picture(icon);
    item->Tag = std::move(tag);
    return item;
}

} // namespace

winAdvanced::winAdvanced(pages::PageSettings settings) : m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("winAdvanced"));
    auto *layout = new controls::AnchorLayout(this, QSize(kWidth, kHeight));
    using controls::Lock;

    sourceList = new TavoSourceList(this);
    sourceList->setObjectName(QStringLiteral("sourceList"));
    sourceList->SetDefaultRowHeight(kRowHeight);
    sourceList->SetScrollBarVertical(true);
    sourceList->SetAutoHideScrollbars(true);
    controls::ShowFocusMark(sourceList);
    layout->add(sourceList, QRect(0, 1, 200, 400), Lock::Left | Lock::Top | Lock::Bottom);

    m_model = new TrackTableModel(mIsTrackChecked, this);
    m_proxy = new TrackSortProxy(*m_model, this);
    Listbox1 = new QTableView(this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->setFont(listFont());
    Listbox1->setModel(m_proxy);
    Listbox1->setItemDelegate(new RowPainter(Listbox1));
    Listbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Listbox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control; the arrows move within it.
    Listbox1->setTabKeyNavigation(false);
    controls::ShowFocusMark(Listbox1);
    Listbox1->setShowGrid(false);
    Listbox1->setWordWrap(false);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setFrameShape(QFrame::StyledPanel);
    // Fixed row heights keep a hundred thousand rows cheap to lay out and scroll.
    QHeaderView *rows = Listbox1->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(kRowHeight);
    QHeaderView *header = Listbox1->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->add(Listbox1, QRect(200, 0, 700, 402), controls::kLockAll);

    StaticText2 = totalsLabel(this, "StaticText2");
    layout->add(StaticText2, QRect(3, 408, 197, 20), Lock::Left | Lock::Bottom);
    StaticText1 = totalsLabel(this, "StaticText1");
    layout->add(StaticText1, QRect(200, 408, 700, 20), Lock::Left | Lock::Right | Lock::Bottom);
    Line1 = greyEdge(this, "Line1");
    layout->add(Line1, QRect(0, 0, 200, 1), controls::kLockTopLeft);
    Rectangle1 = greyEdge(this, "Rectangle1");
    layout->add(Rectangle1, QRect(0, 401, 200, 1), Lock::Bottom);

    connect(sourceList, &TavoSourceList::SelectedItem, this,
            [this](const SourceListItemPtr &item) { ui::guard([&] { sourceList_SelectedItem(item); }); });
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { ui::guard([&] { Listbox1_HeaderPressed(column); }); });
    // Only a drag on a column's edge makes the widths the user's; the header also resizes
    // sections itself (a new model, a new font).
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!m_fittingColumns && (QGuiApplication::mouseButtons() & Qt::LeftButton))
            m_columnsSetByUser = true;
    });
    connect(m_model, &TrackTableModel::ChecksChanged, this, [this] { DisplaySizeOfFilesSelected(); });

    Listbox1->viewport()->installEventFilter(this);
    resize(kWidth, kHeight);
}

winAdvanced::~winAdvanced() = default;

void winAdvanced::Show(std::shared_ptr<iPod> device)
{
    miPod = std::move(device);
    HelperWindowHVX::Show(true);
    // Every track is a key from the start, in the device's order, so what a copy is handed
    // comes in that order every time; the entries then check what they show.
    mIsTrackChecked = TrackCheckMap(miPod->Tracks()->ReturnAllTracks());
    sourceList->SetStyle(SourceListTree::StyleHideShow);
    AddLibrarySection();
    AddPlaylistsSection();
    sourceList->SetListIndex(1); // "Music", shown already; no click event
    DisplaySizeOfFilesSelected();
}

void winAdvanced::AddLibrarySection()
{
    sourceList->AppendSection(QStringLiteral("LIBRARY"), false, false);
    const std::shared_ptr<TrackList> tracks = miPod->Tracks();
    for (const trackselection::MediaKind &kind : trackselection::kMediaKinds) {
        sourceList->AppendItem(entry(QLatin1String(kind.entryName), QLatin1String(kind.icon), int(kind.tag)),
                               QStringLiteral("LIBRARY"), -1, -1);
        TrackArray ofKind = trackselection::TracksOfKind(*tracks, kind.tag);
        mIsTrackChecked.SetAsChecked(ofKind);
        if (kind.tag == trackselection::kMusicTag)
            DisplayTracks(std::move(ofKind)); // the music is shown first
    }
}

void winAdvanced::AddPlaylistsSection()
{
    sourceList->AppendSection(QStringLiteral("PLAYLISTS"), true, false);
    for (const auto &playlist : miPod->Playlists()->Playlists()) {
        if (playlist->IsMaster() || playlist->IsPodcastPlaylist())
            continue;
        sourceList->AppendItem(
            entry(QString::fromStdString(playlist->Name()), QStringLiteral("playlist"), QVariant::fromValue(playlist)),
            QStringLiteral("PLAYLISTS"), -1, -1);
    }
}

void winAdvanced::DisplayTracks(TrackArray tracks)
{
    m_model->SetTracks(std::move(tracks));
    StaticText2->setText(QString::fromStdString(trackselection::ShownTotalsText(m_model->ShownTotals())));
    FitLeftColumn();
}

void winAdvanced::FitLeftColumn()
{
    // The totals of the shown tracks stand under the source list; where they need more room
    // (a larger font, a long count), the source list's column widens and the track list
    // narrows, so the line is never cut.
    auto *layout = controls::AnchorLayout::of(this);
    const int needed = StaticText2->sizeHint().width() + 3;
    const int left = std::min(std::max(kSourceListWidth, needed), kWidth / 2);
    if (layout->designRect(sourceList).width() == left)
        return;
    layout->setDesignRect(sourceList, QRect(0, 1, left, 400));
    layout->setDesignRect(Line1, QRect(0, 0, left, 1));
    layout->setDesignRect(Rectangle1, QRect(0, 401, left, 1));
    layout->setDesignRect(StaticText2, QRect(3, 408, left - 3, 20));
    layout->setDesignRect(Listbox1, QRect(left, 0, kWidth - left, 402));
    layout->setDesignRect(StaticText1, QRect(left, 408, kWidth - left, 20));
}

void winAdvanced::sourceList_SelectedItem(const SourceListItemPtr &item)
{
    if (!item || !miPod)
        return;
    TrackArray tracks;
    if (item->Tag.metaType() == QMetaType::fromType<int>()) {
        tracks = trackselection::TracksOfKind(*miPod->Tracks(), item->Tag.toInt());
    } else if (const auto playlist = item->Tag.value<std::shared_ptr<Playlist>>()) {
        tracks = playlist->Tracks();
    }
    // A newly shown entry comes in its own order.
    m_proxy->ClearSort();
    Listbox1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    DisplayTracks(std::move(tracks));
    FitColumns();
}

bool winAdvanced::Listbox1_HeaderPressed(int column)
{
    const bool handled = m_proxy->HeaderPressed(column);
    // The header flips its own indicator on every click; it shows the list's real order.
    Listbox1->horizontalHeader()->setSortIndicator(m_proxy->sortColumn(), m_proxy->sortOrder());
    FitColumns(); // the sorted column makes room for its mark
    return handled;
}

void winAdvanced::CheckAllTracks()
{
    mIsTrackChecked.SetAll(true);
    RefreshShowingTracks();
}

void winAdvanced::UncheckAllTracks()
{
    mIsTrackChecked.SetAll(false);
    RefreshShowingTracks();
}

void winAdvanced::RefreshShowingTracks()
{
    m_model->RefreshChecks();
    DisplaySizeOfFilesSelected();
}

void winAdvanced::DisplaySizeOfFilesSelected()
{
    StaticText1->setText(QString::fromStdString(
        trackselection::SelectedTotalsText(mIsTrackChecked.CheckedCount(), mIsTrackChecked.CheckedBytes())));
}

std::unique_ptr<QToolBar> winAdvanced::Toolbar()
{
    controls::PageToolbar toolbar;
    toolbar.AddButton(QStringLiteral("tbrBack"), QStringLiteral("Back"), QStringLiteral("leftarrow"));
    toolbar.AddFlexibleSpace(QStringLiteral("ToolItem1"));
    toolbar.AddButton(QStringLiteral("tbrUnselect"), QStringLiteral("Unselect All"), QStringLiteral("minus"));
    toolbar.AddButton(QStringLiteral("tbrSelect"), QStringLiteral("Select All"), QStringLiteral("plus"));
    toolbar.AddFlexibleSpace(QStringLiteral("ToolItem4"));
    toolbar.AddButton(QStringLiteral("tbrHardDrive"), QStringLiteral("Copy To Hard Drive"),
                      QStringLiteral("harddrive"));
    toolbar.AddButton(QStringLiteral("tbriTunes"), QStringLiteral("Import To iTunes"), QStringLiteral("itunes"));
    return toolbar.Take();
}

void winAdvanced::ToolbarAction(QToolBar *, QAction *item)
{
    if (controls::IsItem(item, "tbrBack")) {
        Close();
    } else if (controls::IsItem(item, "tbrSelect")) {
        CheckAllTracks();
    } else if (controls::IsItem(item, "tbrUnselect")) {
        UncheckAllTracks();
    } else if (controls::IsItem(item, "tbrHardDrive")) {
        platform::usageLog().LogMessage("StartAdvancedCopyToHardDrive", "");
        Copy(false);
    } else if (controls::IsItem(item, "tbriTunes")) {
        platform::usageLog().LogMessage("StartAdvancedCopyToiTunes", "");
        Copy(true);
    }
}

void winAdvanced::Copy(bool toiTunes)
{
    pages::CopyStartRequest request;
    request.device = miPod;
    request.toiTunes = toiTunes;
    request.masterPlaylistLabel = m_settings.MasterPlaylistLabel;
    request.chooseFolder = true;
    request.tracks = ReturnTracksToCopy();
    request.playlists = ReturnPlaylistsToCopy(request.tracks);
    if (m_copyHost) {
        pages::StartCopy(request, *m_copyHost);
        return;
    }
    pages::DesktopCopyStartHost host(this, m_settings.Devices);
    pages::StartCopy(request, host);
}

TrackArray winAdvanced::ReturnTracksToCopy() const
{
    return mIsTrackChecked.CheckedTracks();
}

PlaylistArray winAdvanced::ReturnPlaylistsToCopy(const TrackArray &tracks) const
{
    return trackselection::ReturnPlaylistsToCopy(miPod->Playlists()->Playlists(), tracks);
}

bool winAdvanced::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Listbox1->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return HelperWindowHVX::eventFilter(watched, event);
}

void winAdvanced::FitColumns()
{
    if (m_columnsSetByUser)
        return;
    // The fixed widths were drawn for a narrower face than the fallbacks here, so a column is
    // widened to what its header and its usual text need ("888.88 MB"); the three text columns
    // take 22% of the list's width each, narrowed when the list is too small for all nine, so
    // the Plays column never falls off the right edge.
    const QFontMetrics cells(Listbox1->font());
    QHeaderView *header = Listbox1->horizontalHeader();
    const int padding = 2 * Listbox1->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, Listbox1) + 4;
    int widths[TrackTableModel::ColumnCount];
    int fixed = 0;
    for (int column = 0; column < TrackTableModel::ColumnCount; ++column) {
        int width = kColumnWidths[column];
        if (column >= TrackTableModel::SizeColumn) {
            // The header's title as the style draws it, and beside it the sort mark when the
            // list is sorted by this column.
            QStyleOptionHeader title;
            title.initFrom(header);
            title.text = m_model->headerData(column, Qt::Horizontal).toString();
            title.section = column;
            const bool sorted = column == m_proxy->sortColumn();
            title.sortIndicator = sorted ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
            const QSize section = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &title, QSize(), header);
            const int mark =
                sorted ? section.height() + header->style()->pixelMetric(QStyle::PM_HeaderMargin, &title, header) : 0;
            width = std::max(width, section.width() + mark);
            if (column == TrackTableModel::SizeColumn)
                width = std::max(width, cells.horizontalAdvance(QStringLiteral("888.88 MB")) + padding);
        }
        widths[column] = width;
        fixed += width;
    }
    const int available = Listbox1->viewport()->width();
    const int share = std::max(40, std::min(available * kShareOfWidthPercent / 100, (available - fixed) / 3));
    m_fittingColumns = true;
    for (int column = 0; column < TrackTableModel::ColumnCount; ++column)
        Listbox1->setColumnWidth(column, kColumnWidths[column] ? widths[column] : share);
    m_fittingColumns = false;
}
