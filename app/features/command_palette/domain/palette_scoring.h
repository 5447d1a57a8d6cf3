#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What a palette entry leads to. The order is also the order of the result groups.
enum class PaletteItemKind { channel, person, server, command };

struct PaletteItem {
    PaletteItemKind kind = PaletteItemKind::command;
    // Matched against the query and shown.
    QString label;
    // Shown at the right as a key chip.
    std::optional<QString> hint;
    // A Material icon name.
    QString icon;
    std::function<void()> run;
    // Identifies the thing behind the entry (a user id for people), so that one person reached
    // through several lists is offered once.
    QString key;
};

// How many entries of a kind are shown at most.
int paletteCap(PaletteItemKind kind);

// How well `query` matches `label`: lower is better; none when the query's characters do not occur
// in the label in order. Case does not matter. Characters found far apart, or inside a word rather
// than at its start, cost more; so does a label much longer than the query.
std::optional<int> fuzzyScore(const QString &query, const QString &label);

// The entries grouped by kind (channels, people, servers, commands), each group in the order given
// and cut to its kind's cap.
QList<PaletteItem> groupAndCap(const QList<PaletteItem> &items);

// What the palette shows for a query: with an empty query every entry, grouped and capped; else the
// matching entries, best first (entries of equal score keep the order they were collected in),
// grouped and capped.
QList<PaletteItem> paletteResults(const QList<PaletteItem> &items, const QString &query);
