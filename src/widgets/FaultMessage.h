#pragma once

#include "data/DbResult.h"
#include "widgets/Messages.h"

// Where a screen tells the operator that a statement failed: the result's own
// message, as an error. Both give the result on to the screen's logic.
inline bool reported(const DbStatus &status)
{
    if (!status)
        ShowMess(status.message(), MessError);
    return status.ok();
}

template <class T> T reported(const DbResult<T> &result)
{
    if (!result)
        ShowMess(result.message(), MessError);
    return result.value();
}
