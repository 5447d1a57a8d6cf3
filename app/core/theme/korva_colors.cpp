/*
 * Holds the four colour sets and blends between them. Each set is built on first use and kept for
 * the rest of the run, so the references handed out stay valid. The contrast sets start from the
 * plain ones and replace only the roles they list. lerp() walks the role list of the header, so a
 * role added there is blended without a change here, but makeDark() and makeLight() each need a
 * line for it.
 */
#include "core/theme/korva_colors.h"

// Reaches the private constructor that leaves the roles unset. The builders must start from it:
// the default constructor copies dark(), so using that inside makeDark() would re-enter the static
// being initialised.
struct KorvaColorSets {
    static KorvaColors blank() { return KorvaColors(KorvaColors::Unset{}); }
};

namespace {

// fromRgba() keeps the alpha byte, which QColor's own QRgb constructor ignores; 0x1F00E06A would
// otherwise come out opaque.
QColor argb(quint32 value) { return QColor::fromRgba(value); }

KorvaColors makeDark()
{
    KorvaColors c = KorvaColorSets::blank();
    c.bg = argb(0xFF000000);
    c.surface = argb(0xFF070A08);
    c.surfaceRaised = argb(0xFF0D120F);
    c.surfaceHigh = argb(0xFF161D18);
    c.border = argb(0xFF1D261F);
    c.text = argb(0xFFE4F0E8);
    c.textSecondary = argb(0xFF8FA695);
    c.textMuted = argb(0xFF5B6B60);
    c.accent = argb(0xFF00E06A);
    c.accentBright = argb(0xFF4DF79B);
    c.accentSoft = argb(0x1F00E06A);
    c.onAccent = argb(0xFF04140A);
    c.danger = argb(0xFFEF4444);
    c.onDanger = argb(0xFFFFFFFF);
    c.warning = argb(0xFFF59E0B);
    c.info = argb(0xFF3B82F6);
    c.success = argb(0xFF23D160);
    c.statusOnline = argb(0xFF23D160);
    c.statusIdle = argb(0xFFF59E0B);
    c.statusDnd = argb(0xFFEF4444);
    c.statusOffline = argb(0xFF4B5563);
    c.hover = argb(0x0AFFFFFF);
    c.selected = argb(0x12FFFFFF);
    c.focusRing = argb(0x9900E06A);
    c.scrim = argb(0x99000000);
    return c;
}

KorvaColors makeLight()
{
    KorvaColors c = KorvaColorSets::blank();
    c.bg = argb(0xFFF5F5F7);
    c.surface = argb(0xFFFFFFFF);
    c.surfaceRaised = argb(0xFFF0F0F5);
    c.surfaceHigh = argb(0xFFE6E7EF);
    c.border = argb(0xFFE0E0EA);
    c.text = argb(0xFF0E0F12);
    c.textSecondary = argb(0xFF6B7280);
    c.textMuted = argb(0xFF9CA3AF);
    c.accent = argb(0xFF00A34D);
    c.accentBright = argb(0xFF00C25C);
    c.accentSoft = argb(0x1F00A34D);
    c.onAccent = argb(0xFFFFFFFF);
    c.danger = argb(0xFFDC2626);
    c.onDanger = argb(0xFFFFFFFF);
    c.warning = argb(0xFFB45309);
    c.info = argb(0xFF2563EB);
    c.success = argb(0xFF15803D);
    c.statusOnline = argb(0xFF15803D);
    c.statusIdle = argb(0xFFB45309);
    c.statusDnd = argb(0xFFDC2626);
    c.statusOffline = argb(0xFF9CA3AF);
    c.hover = argb(0x0A000000);
    c.selected = argb(0x0F000000);
    c.focusRing = argb(0x9900A34D);
    c.scrim = argb(0x66000000);
    return c;
}

KorvaColors makeDarkContrast()
{
    KorvaColors c = makeDark();
    c.textSecondary = argb(0xFFA5BAAB);
    c.textMuted = argb(0xFF7F9485);
    c.danger = argb(0xFFEF4646);
    c.onDanger = argb(0xFF1A0505);
    c.statusOffline = argb(0xFF788699);
    // Copied after danger has its new value; placed earlier, it would pick up the one from
    // makeDark().
    c.statusDnd = c.danger;
    c.border = argb(0xFF2E3B31);
    return c;
}

KorvaColors makeLightContrast()
{
    KorvaColors c = makeLight();
    c.textSecondary = argb(0xFF4B5260);
    c.textMuted = argb(0xFF5E6775);
    c.accent = argb(0xFF007537);
    c.accentBright = argb(0xFF008A41);
    c.accentSoft = argb(0x1F007537);
    c.focusRing = argb(0x99007537);
    c.danger = argb(0xFFC82020);
    c.warning = argb(0xFFA54C08);
    c.info = argb(0xFF1759EA);
    c.success = argb(0xFF137538);
    // These three follow the roles reassigned above, so they have to stay below them.
    c.statusOnline = c.success;
    c.statusIdle = c.warning;
    c.statusDnd = c.danger;
    c.statusOffline = argb(0xFF5E6775);
    c.border = argb(0xFFC5C7D3);
    return c;
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    // Rounds to the nearest step: bg going from dark (red 0) to light (red 245) at t 0.5 gives
    // 122.5, so 123. At t 1 the result is exactly b.
    auto channel = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

} // namespace

KorvaColors::KorvaColors()
    : KorvaColors(dark())
{
}

const KorvaColors &KorvaColors::dark()
{
    static const KorvaColors set = makeDark();
    return set;
}

const KorvaColors &KorvaColors::light()
{
    static const KorvaColors set = makeLight();
    return set;
}

const KorvaColors &KorvaColors::darkContrast()
{
    static const KorvaColors set = makeDarkContrast();
    return set;
}

const KorvaColors &KorvaColors::lightContrast()
{
    static const KorvaColors set = makeLightContrast();
    return set;
}

const KorvaColors &KorvaColors::forScheme(bool dark, bool increasedContrast)
{
    // The parameter hides the function of the same name, hence the qualified call.
    if (dark)
        return increasedContrast ? darkContrast() : KorvaColors::dark();
    return increasedContrast ? lightContrast() : KorvaColors::light();
}

KorvaColors KorvaColors::lerp(const KorvaColors &a, const KorvaColors &b, double t)
{
    // Outside 0..1 a channel could leave 0..255 and make the colour invalid: 0 to 245 at t 1.2
    // would give 294.
    t = qBound(0.0, t, 1.0);
    // A copy only for a filled starting point; the macro below overwrites each role.
    KorvaColors out = a;
#define KORVA_LERP(name) out.name = mix(a.name, b.name, t);
    KORVA_COLOR_ROLES(KORVA_LERP)
#undef KORVA_LERP
    return out;
}
