/*
 * Tidies a text and publishes it on the polite or urgent channel, each with its own text, serial
 * and signal.
 */
#include "shared/widgets/announcer.h"

void Announcer::say(const QString &text, bool urgent)
{
    QString spoken = text.simplified();
    if (spoken.isEmpty())
        return;
    // A cut text is 239 units plus the ellipsis, exactly maxLength.
    if (spoken.size() > maxLength)
        spoken = spoken.left(maxLength - 1) + QChar(0x2026);
    if (urgent) {
        // Text and serial share one signal, so both are set before it is emitted.
        m_urgentText = spoken;
        ++m_urgentSerial;
        emit urgentChanged();
    } else {
        m_politeText = spoken;
        ++m_politeSerial;
        emit politeChanged();
    }
}
