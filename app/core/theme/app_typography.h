#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>

class AppTheme;

// One style of the type scale: the font, its colour in the active theme and its line height (a
// multiple of the size).
struct TextStyle {
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QFont font MEMBER font)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight)
public:
    QFont font;
    QColor color;
    qreal lineHeight = 1.0;
    bool operator==(const TextStyle &) const = default;
};

// The type scale, every style in "Inter", coloured from the active theme.
class AppTypography : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

#define APP_TEXT_STYLES(X) \
    X(displayLarge) X(displayMedium) X(displaySmall) X(headlineLarge) X(headlineMedium) X(headlineSmall) \
    X(titleLarge) X(titleMedium) X(titleSmall) X(bodyLarge) X(bodyMedium) X(bodySmall) X(labelLarge) \
    X(labelMedium) X(labelSmall)
#define APP_TEXT_STYLE_PROPERTY(name) Q_PROPERTY(TextStyle name READ name NOTIFY stylesChanged)
    APP_TEXT_STYLES(APP_TEXT_STYLE_PROPERTY)
#undef APP_TEXT_STYLE_PROPERTY
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(QString emojiFamily READ emojiFamily CONSTANT)

public:
    explicit AppTypography(AppTheme &theme, QObject *parent = nullptr);
    static AppTypography *create(QQmlEngine *, QJSEngine *);

    // Registers the bundled fonts and makes Inter the application font, with colour emoji behind it.
    static void installFonts();

#define APP_TEXT_STYLE_GETTER(name) TextStyle name() const;
    APP_TEXT_STYLES(APP_TEXT_STYLE_GETTER)
#undef APP_TEXT_STYLE_GETTER

    static QString fontFamily();
    static QString iconFamily();
    static QString emojiFamily();

    // The form of an emoji string that the colour font draws. Qt 6.4 itemises U+FE0F apart from the
    // keycap that follows it, so "1\uFE0F\u20E3" comes out as a digit and a box; the font's ligature for
    // the unqualified "1\u20E3" is the same picture.
    Q_INVOKABLE static QString emojiGlyphs(const QString &emoji);

signals:
    void stylesChanged();

private:
    TextStyle style(int size, int weight, qreal lineHeight, const QColor &color, qreal letterSpacing = 0) const;
    AppTheme &m_theme;
};
