#pragma once

#include <QHashFunctions>
#include <QString>
#include <QVariant>

// A typed preference: its key and the value readers see while nothing (or a value of another kind)
// is stored. The default's kind is the preference's kind.
struct Pref {
    QString key;
    QVariant defaultValue;

    friend bool operator==(const Pref &a, const Pref &b) { return a.key == b.key; }
};

inline size_t qHash(const Pref &pref, size_t seed = 0) noexcept { return qHash(pref.key, seed); }
