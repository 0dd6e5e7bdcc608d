/*
 * Turns a header click into either a sort or a bulk change of marks. HeaderPressed decides which,
 * and sort ignores the two columns without an order even when called directly. Comparisons are
 * handed on to the table model.
 */
#include "trackselection/TrackSortProxy.h"

#include "trackselection/TrackTableModel.h"

TrackSortProxy::TrackSortProxy(TrackTableModel &model, QObject *parent) : QSortFilterProxyModel(parent), m_model(model)
{
    // Sort values never change while rows are shown; a new set of rows starts unsorted.
    setDynamicSortFilter(false);
    setSourceModel(&model);
}

bool TrackSortProxy::HeaderPressed(int column)
{
    if (column == TrackTableModel::SpacerColumn)
        return true;
    if (column == TrackTableModel::CheckColumn) {
        bool checked = false;
        // Row 0 is the first row as currently sorted, not the model's first track.
        if (rowCount() > 0)
            checked = index(0, TrackTableModel::CheckColumn).data(Qt::CheckStateRole).toInt() != Qt::Checked;
        m_model.SetShownChecked(checked);
        return true;
    }
    const Qt::SortOrder order =
        sortColumn() == column && sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sort(column, order);
    return false;
}

void TrackSortProxy::ClearSort()
{
    QSortFilterProxyModel::sort(-1);
}

void TrackSortProxy::sort(int column, Qt::SortOrder order)
{
    if (column == TrackTableModel::SpacerColumn || column == TrackTableModel::CheckColumn)
        return;
    QSortFilterProxyModel::sort(column, order);
}

bool TrackSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Qt passes source model indexes here, so the rows go to SortLessThan without mapping.
    return m_model.SortLessThan(left.row(), right.row(), left.column());
}
