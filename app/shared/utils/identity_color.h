#pragma once

#include <QColor>
#include <QString>

// The stable colour of a person, keyed by user id: author names and initials avatars use it so
// that one person looks the same everywhere.
QColor identityColor(const QString &key);
