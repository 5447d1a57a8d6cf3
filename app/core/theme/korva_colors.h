#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

// The 25 colour roles every screen draws with. A default-constructed set is the dark one, so a view
// drawn outside the themed window still looks right.
struct KorvaColors {
    Q_GADGET
    QML_VALUE_TYPE(korvaColors)

#define KORVA_COLOR_ROLES(X) \
    X(bg) X(surface) X(surfaceRaised) X(surfaceHigh) X(border) X(text) X(textSecondary) X(textMuted) \
    X(accent) X(accentBright) X(accentSoft) X(onAccent) X(danger) X(onDanger) X(warning) X(info) \
    X(success) X(statusOnline) X(statusIdle) X(statusDnd) X(statusOffline) X(hover) X(selected) \
    X(focusRing) X(scrim)

#define KORVA_COLOR_PROPERTY(name) Q_PROPERTY(QColor name MEMBER name)
    KORVA_COLOR_ROLES(KORVA_COLOR_PROPERTY)
#undef KORVA_COLOR_PROPERTY

public:
#define KORVA_COLOR_MEMBER(name) QColor name;
    KORVA_COLOR_ROLES(KORVA_COLOR_MEMBER)
#undef KORVA_COLOR_MEMBER

    KorvaColors();

private:
    struct Unset {};
    explicit KorvaColors(Unset) {}
    friend struct KorvaColorSets;

public:

    static const KorvaColors &dark();
    static const KorvaColors &light();
    // The "Increase contrast" variants: every role drawn as text reaches 4.5:1 against every
    // surface it sits on, and the label roles against their fills.
    static const KorvaColors &darkContrast();
    static const KorvaColors &lightContrast();
    static const KorvaColors &forScheme(bool dark, bool increasedContrast);
    // Every role moved linearly (in ARGB) from `a` to `b` by t in 0..1.
    static KorvaColors lerp(const KorvaColors &a, const KorvaColors &b, double t);

    bool operator==(const KorvaColors &) const = default;
};
