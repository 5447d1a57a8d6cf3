#pragma once

#include "core/network/friendly_errors.h"

#include <QString>

// Where a fetched value stands. Views show a spinner, the data or an error panel by it.
enum class LoadStatus { loading, data, error };

inline QString loadStatusName(LoadStatus status)
{
    switch (status) {
    case LoadStatus::loading: return QStringLiteral("loading");
    case LoadStatus::data: return QStringLiteral("data");
    case LoadStatus::error: break;
    }
    return QStringLiteral("error");
}
