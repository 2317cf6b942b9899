/*
 * A valid parent has no children in a flat list, so it gets 0.
 */
#include "core/row_list.h"

int RowListBase::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}
