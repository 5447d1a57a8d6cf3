#include "core/theme/app_typography.h"

#include "core/state/app_container.h"
#include "core/theme/app_theme.h"

#include <QFontDatabase>
#include <QGuiApplication>

#if OSTREL_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

using namespace Qt::StringLiterals;

AppTypography::AppTypography(AppTheme &theme, QObject *parent)
    : QObject(parent)
    , m_theme(theme)
{
    connect(&m_theme, &AppTheme::colorsChanged, this, &AppTypography::stylesChanged);
}

AppTypography *AppTypography::create(QQmlEngine *, QJSEngine *)
{
    auto *typography = &AppContainer::instance().typography();
    QJSEngine::setObjectOwnership(typography, QJSEngine::CppOwnership);
    return typography;
}

void AppTypography::installFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
#if OSTREL_FONTCONFIG
    // Debian installs the icon font also as WOFF and WOFF2 web fonts, and fontconfig prefers those:
    // FreeType then inflates the Brotli-packed file at every start (about 7 % of it). Ours is the
    // plain TrueType of the same font. Set up before the font database is first read, so the rule
    // applies when the font list is built; if it was built already, nothing changes.
    if (FcConfig *config = FcInitLoadConfig()) {
        static const char rule[] = "<fontconfig><selectfont><rejectfont><glob>*MaterialIcons*.woff</glob>"
                                   "<glob>*MaterialIcons*.woff2</glob></rejectfont></selectfont></fontconfig>";
        if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rule), FcFalse)
            && FcConfigBuildFonts(config))
            FcConfigSetCurrent(config);
        FcConfigDestroy(config);
    }
#endif
    // Our copies of the text face are for systems without it: where it is installed (font
    // packages ship every weight), fontconfig picks the installed files anyway, and reading ours
    // would only cost the start their parsing.
    if (!QFontDatabase::hasFamily(fontFamily())) {
        for (const auto *file : {":/fonts/Inter-Regular.otf", ":/fonts/Inter-Medium.otf", ":/fonts/Inter-SemiBold.otf",
                                 ":/fonts/Inter-Bold.otf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    QFont::insertSubstitutions(fontFamily(), {emojiFamily()});
    QFont base(fontFamily());
    base.setPixelSize(13);
    QGuiApplication::setFont(base);
}

QString AppTypography::fontFamily() { return u"Inter"_s; }
QString AppTypography::iconFamily() { return u"Material Icons"_s; }
QString AppTypography::emojiFamily() { return u"Noto Color Emoji"_s; }

QString AppTypography::emojiGlyphs(const QString &emoji)
{
    QString out = emoji;
    for (qsizetype i = out.indexOf(QChar(0xFE0F)); i >= 0; i = out.indexOf(QChar(0xFE0F), i)) {
        if (i + 1 < out.size() && out.at(i + 1) == QChar(0x20E3))
            out.remove(i, 1);
        else
            ++i;
    }
    return out;
}

TextStyle AppTypography::style(int size, int weight, qreal lineHeight, const QColor &color, qreal letterSpacing) const
{
    TextStyle s;
    s.font = QFont(fontFamily());
    s.font.setPixelSize(size);
    s.font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        s.font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    s.color = color;
    s.lineHeight = lineHeight;
    return s;
}

TextStyle AppTypography::displayLarge() const { return style(36, 700, 1.15, m_theme.colors().text); }
TextStyle AppTypography::displayMedium() const { return style(30, 700, 1.18, m_theme.colors().text); }
TextStyle AppTypography::displaySmall() const { return style(24, 600, 1.2, m_theme.colors().text); }
TextStyle AppTypography::headlineLarge() const { return displaySmall(); }
TextStyle AppTypography::headlineMedium() const { return style(20, 600, 1.25, m_theme.colors().text); }
TextStyle AppTypography::headlineSmall() const { return style(18, 600, 1.3, m_theme.colors().text); }
TextStyle AppTypography::titleLarge() const { return headlineSmall(); }
TextStyle AppTypography::titleMedium() const { return style(15, 600, 1.3, m_theme.colors().text); }
TextStyle AppTypography::titleSmall() const { return style(13, 600, 1.35, m_theme.colors().text); }
TextStyle AppTypography::bodyLarge() const { return style(14, 400, 1.45, m_theme.colors().text); }
TextStyle AppTypography::bodyMedium() const { return style(13, 400, 1.45, m_theme.colors().text); }
TextStyle AppTypography::bodySmall() const { return style(12, 400, 1.4, m_theme.colors().textSecondary); }
TextStyle AppTypography::labelLarge() const { return style(13, 500, 1.2, m_theme.colors().text); }
TextStyle AppTypography::labelMedium() const { return style(12, 500, 1.2, m_theme.colors().textSecondary); }
TextStyle AppTypography::labelSmall() const { return style(11, 600, 1.2, m_theme.colors().textMuted, 0.4); }
