#pragma once

#include <QString>

// What an avatar without a picture shows: the first letters of the first and last word, or of the
// only word, upper-cased; "?" when there is no word at all.
QString initialsOf(const QString &name, int max = 2);

// The short form of an id shown where a name is unknown: its first eight characters.
QString shortId(const QString &id);
