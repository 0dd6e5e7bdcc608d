/*
 * Presents a list of tracks as table rows whose marks live in a shared check map, not in the
 * model. SetTracks swaps the rows, recomputes the totals and drops the cached sort texts, after
 * which data builds cell texts on request. A mark set through setData or SetShownChecked reaches
 * the map first, then views through dataChanged and other listeners through ChecksChanged.
 * SortLessThan takes this model's own row numbers and fills the text cache when a text column
 * needs it.
 */
#include "trackselection/TrackTableModel.h"

#include "core/FileSize.h"
#include "devicedb/Track.h"
#include "trackselection/TrackCheckMap.h"

namespace {
QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString cellText(const Track &track, int column)
{
    switch (column) {
    case TrackTableModel::NameColumn:
        return QStringLiteral("  ") + fromUtf8(track.Title());
    case TrackTableModel::ArtistColumn:
        return fromUtf8(track.Artist());
    case TrackTableModel::AlbumColumn:
        return fromUtf8(track.Album());
    case TrackTableModel::GenreColumn:
        return fromUtf8(track.Genre());
    case TrackTableModel::SizeColumn:
        return fromUtf8(core::FileSize::DisplayFileSize(std::uint64_t(track.FileSize().ByteCount())));
    case TrackTableModel::RatingColumn:
        return fromUtf8(track.Rating().ToString());
    case TrackTableModel::PlaysColumn:
        return QString::number(track.PlayCount());
    default:
        return {};
    }
}
} // namespace

// One empty key list per column is made up front, because SortKeys indexes by column without
// growing the vector.
TrackTableModel::TrackTableModel(TrackCheckMap &checks, QObject *parent)
    : QAbstractTableModel(parent), m_checks(checks), m_sortKeys(ColumnCount)
{
}

void TrackTableModel::SetTracks(TrackArray tracks)
{
    beginResetModel();
    m_tracks = std::move(tracks);
    m_totals = trackselection::SumTracks(m_tracks);
    // SortKeys judges its cache by size alone, so a new list of equal length would otherwise be
    // sorted by the old tracks' texts.
    for (auto &keys : m_sortKeys)
        keys.clear();
    endResetModel();
}

void TrackTableModel::SetShownChecked(bool checked)
{
    for (const auto &track : m_tracks)
        m_checks.Set(track.get(), checked);
    // Both signals go out once after the loop, so a long list does not notify views for every
    // track.
    RefreshChecks();
    emit ChecksChanged();
}

void TrackTableModel::RefreshChecks()
{
    // With no rows, rowCount() - 1 would be -1 and the range would have invalid ends.
    if (!m_tracks.empty())
        emit dataChanged(index(0, CheckColumn), index(rowCount() - 1, CheckColumn), {Qt::CheckStateRole});
}

int TrackTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tracks.size());
}

int TrackTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrackTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Track &track = *TrackAt(index.row());
    if (index.column() == CheckColumn) {
        if (role != Qt::CheckStateRole)
            return {};
        const auto checked = m_checks.IsChecked(&track);
        // A track that is not in the map reads as unchecked, and setData refuses to change it.
        return checked.value_or(false) ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::DisplayRole)
        return cellText(track, index.column());
    return {};
}

bool TrackTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != CheckColumn || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    // Set returns false both for an unknown track and for an unchanged mark, so Contains is asked
    // first to tell a refusal from a rewrite of the same value.
    if (!m_checks.Contains(TrackAt(index.row()).get()))
        return false;
    m_checks.Set(TrackAt(index.row()).get(), checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit ChecksChanged();
    return true;
}

Qt::ItemFlags TrackTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CheckColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TrackTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const headers[ColumnCount] = {" ",     " ",    "Name",   "Artist", "Album",
                                                     "Genre", "Size", "Rating", "Plays"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(headers[section]);
}

const std::vector<QString> &TrackTableModel::SortKeys(int column) const
{
    auto &keys = m_sortKeys[std::size_t(column)];
    // Folding once per row here spares folding both texts again at every comparison of the sort.
    if (keys.size() != m_tracks.size()) {
        keys.clear();
        keys.reserve(m_tracks.size());
        // Name texts all begin with the same two spaces, which therefore do not affect their
        // order.
        for (const auto &track : m_tracks)
            keys.push_back(cellText(*track, column).toCaseFolded());
    }
    return keys;
}

bool TrackTableModel::SortLessThan(int leftRow, int rightRow, int column) const
{
    const Track &left = *TrackAt(leftRow);
    const Track &right = *TrackAt(rightRow);
    switch (column) {
    case SizeColumn:
        return left.FileSize().ByteCount() < right.FileSize().ByteCount();
    case RatingColumn:
        return left.Rating().iTunesRating() < right.Rating().iTunesRating();
    case PlaysColumn:
        // Comparing numbers puts 9 plays before 10; as text, "10" would come first.
        return left.PlayCount() < right.PlayCount();
    case NameColumn:
    case ArtistColumn:
    case AlbumColumn:
    case GenreColumn: {
        const auto &keys = SortKeys(column);
        return keys[std::size_t(leftRow)] < keys[std::size_t(rightRow)];
    }
    default:
        return false;
    }
}
