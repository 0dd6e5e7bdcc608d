#pragma once
// The advanced page's track list as a table model: one row per shown track, nine columns (an
// empty column, the check box, Name, Artist, Album, Genre, Size, Rating, Plays). The check box
// reads and writes the page's check map, so a track shown under two entries has one mark. Texts
// are made only for the rows a view asks for; sorting compares values (SortLessThan), so Size,
// Rating and Plays sort as numbers. GUI thread only.

#include "devicedb/TrackList.h"
#include "trackselection/TrackTotals.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

class TrackCheckMap;

class TrackTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        SpacerColumn,
        CheckColumn,
        NameColumn,
        ArtistColumn,
        AlbumColumn,
        GenreColumn,
        SizeColumn,
        RatingColumn,
        PlaysColumn,
        ColumnCount
    };

    // checks must outlive the model.
    explicit TrackTableModel(TrackCheckMap &checks, QObject *parent = nullptr);

    // Replaces the rows with these tracks in their order and sums them for the shown-totals line.
    void SetTracks(TrackArray tracks);
    const TrackArray &Tracks() const { return m_tracks; }
    const std::shared_ptr<Track> &TrackAt(int row) const { return m_tracks[std::size_t(row)]; }
    const trackselection::ShownTotals &ShownTotals() const { return m_totals; }

    // Sets every shown track's mark.
    void SetShownChecked(bool checked);
    // Tells views that marks may have changed outside the model (Select All, Unselect All).
    void RefreshChecks();

    // Row order for a column: by value for Size, Rating and Plays, by case-folded text for the
    // text columns; false for columns 0 and 1, which do not sort.
    bool SortLessThan(int leftRow, int rightRow, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A mark changed through the model (a check box or SetShownChecked).
    void ChecksChanged();

private:
    const std::vector<QString> &SortKeys(int column) const;

    TrackCheckMap &m_checks;
    TrackArray m_tracks;
    trackselection::ShownTotals m_totals;
    // Case-folded texts of the text columns, made on the first sort by that column.
    mutable std::vector<std::vector<QString>> m_sortKeys;
};
