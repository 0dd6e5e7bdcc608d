#pragma once
// Sorts the advanced page's track list for the header: a click on a text or number column sorts
// by it (a second click on the same column reverses), columns 0 and 1 never sort, and a click on
// the check column's header sets every shown row to the opposite of the first row's mark.
// Rows keep their tracks, so marks stay with their tracks through a sort. GUI thread only.

#include <QSortFilterProxyModel>

class TrackTableModel;

class TrackSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TrackSortProxy(TrackTableModel &model, QObject *parent = nullptr);

    // The header click: true when handled without sorting (columns 0 and 1).
    bool HeaderPressed(int column);
    // Back to the model's own order with no sort column (a newly shown entry).
    void ClearSort();

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    TrackTableModel &m_model;
};
